#pragma once

#include <QFile>
#include <QObject>
#include <QSerialPort>
#include <functional>

// How the simulated boot loader misbehaves, if at all.
struct BootLoaderOptions
{
    enum class Sum
    {
        Right,
        Wrong,
        Missing
    };

    bool lowerCase = false;  // answers "ok" and "k"
    int missingAckAfter = 0; // no "K" after this block (counted from 1); 0: none missing
    Sum sum = Sum::Right;    // Wrong: the right sum with bit 5 flipped
    bool silent = false;     // answers nothing at all
    // Printed right after the sum, as the controller's program does once it runs again.
    QByteArray afterSum;
    // Each answer leaves this long after the byte that asked for it. A block goes into the
    // flash until its answer is due; bytes that arrive meanwhile are lost.
    int answerDelayMs = 0;
    QString rawFile;   // every byte received
    QString imageFile; // the program bytes received after "O"
};

// The controller's boot loader: answers each "US" with "OK"; after "O" takes 489 blocks of
// 128 bytes, acknowledges each but the last with "K" and then sends the 8-bit sum of the
// bytes. Afterwards it waits for the next "US". Bytes lost while it writes a block are reported
// on standard output ("lost N bytes while writing block B").
class BootLoaderSimulator : public QObject
{
    Q_OBJECT

public:
    static constexpr int blockSize = 128;
    static constexpr int blockCount = 489;

    explicit BootLoaderSimulator(BootLoaderOptions options, QObject *parent = nullptr);

    // Opens the device end of the line and the record files; false with a message on failure.
    bool open(const QString &portPath, QString *error);

private:
    void onReadyRead();
    void takeGreetingByte(char byte);
    void takeProgramByte(char byte);
    void blockComplete();
    QByteArray answerText(const char *text) const;
    void sendLater(const QByteArray &bytes, std::function<void()> then = {});
    static void record(QFile &file, const QByteArray &bytes);

    BootLoaderOptions m_options;
    QSerialPort m_port;
    QFile m_raw;
    QFile m_image;
    QByteArray m_programBytes; // of the chunk being read
    bool m_receiving = false;
    bool m_greeted = false;
    bool m_writing = false; // a block goes into the flash
    char m_previous = 0;
    int m_blockBytes = 0;
    int m_blocks = 0;
    quint8 m_sum = 0;
};
