#pragma once

#include <QDateTime>
#include <QString>
#include <map>

// One measuring input as the controller shows it on its display.
struct DisplayInput
{
    QString code = QStringLiteral("Se"); // two-letter sensor code
    char status = ' ';                   // '+', '-', '*' or a blank
    QString value;                       // the value field, at most valueWidth characters
    QString unit;

    static constexpr int valueWidth = 7;
};

// What the display shows: the measured values, only "NO CONTROL", or nothing at all (a hung
// device that neither prints nor answers).
enum class DisplayMode
{
    Normal,
    NoControl,
    Silent
};

// The controller's own clock: it runs with the computer's, shifted by an offset.
class DeviceClock
{
public:
    QDateTime now() const { return QDateTime::currentDateTime().addMSecs(m_offsetMs); }
    void set(const QDateTime &deviceTime);
    void follow() { m_offsetMs = 0; }

private:
    qint64 m_offsetMs = 0;
};

// The data memory that holds the stored history: the device reports it as free and total
// units, and "DL" empties it.
class DeviceMemory
{
public:
    static constexpr int defaultTotal = 10000;

    int free() const { return m_free; }
    int total() const { return m_total; }
    int percentUsed() const;
    void setPercentUsed(int percent);
    // False when free exceeds total or total is not positive.
    bool setUnits(int free, int total);
    void clear() { m_free = m_total; }

private:
    int m_free = defaultTotal * 3 / 4;
    int m_total = defaultTotal;
};

// Everything the simulated controller shows and answers; inputs are keyed by their number.
struct ControllerState
{
    std::map<int, DisplayInput> inputs;
    DisplayMode mode = DisplayMode::Normal;
    QString firmware = QStringLiteral("veridaneI V28 EN");
    DeviceClock clock;
    DeviceMemory memory;

    // The display line carries the input number as one digit; controllers use 1 to 8, and 0
    // and 9 are there to feed a program a number it must reject.
    static bool isInputNumber(int number) { return number >= 0 && number <= 9; }
};
