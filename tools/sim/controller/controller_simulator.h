#pragma once

#include "tools/sim/controller/command_reader.h"
#include "tools/sim/controller/controller_state.h"
#include "tools/sim/controller/device_link.h"
#include "tools/sim/controller/history_store.h"
#include "tools/sim/controller/line_flood.h"
#include "tools/sim/controller/receive_log.h"
#include "tools/sim/controller/settings_memory.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <chrono>
#include <memory>

// The device side of a controller: prints a display block every interval and answers the
// two-letter commands it receives ("DV" with the firmware text, "DI" with the memory figures,
// "DL" clears the memory without an answer, "DR" and "DG" transfer the settings memory). Every
// line ends with CR LF on either link.
class ControllerSimulator : public QObject
{
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds defaultInterval{1000};

    ControllerSimulator(ControllerState state, std::unique_ptr<DeviceLink> link,
                        QObject *parent = nullptr);

    // Opens the link and starts printing; false with a message on failure.
    bool start(QString *error);

    ControllerState &state() { return m_state; }
    SettingsMemory &settings() { return m_settings; }
    HistoryStore &history() { return m_history; }
    DeviceLink &link() { return *m_link; }

    std::chrono::milliseconds interval() const;
    void setInterval(std::chrono::milliseconds interval);
    std::chrono::milliseconds minimumPause() const { return m_commandReader.minimumPause(); }
    void setMinimumPause(std::chrono::milliseconds pause);

    const ReceiveLog &receiveLog() const { return m_log; }
    void clearReceiveLog() { m_log.clear(); }

    // The display pauses from a "D" until its command is answered, and through an upload, as
    // on the device; a printer outside the simulator asks before it prints.
    bool displayPaused() const
    {
        return m_commandReader.waitingForLetter() || m_settings.receiving();
    }
    // Prints the display block now (nothing while silent).
    void printBlock();
    // Prints one line with its line end, whatever the display mode.
    void printLine(const QByteArray &line);
    // Writes the bytes as they are.
    void writeRaw(const QByteArray &bytes);
    // Prints that many input lines as fast as the link takes them (0 stops a run).
    LineFlood &flood() { return m_flood; }

signals:
    // What happened on the link, for the simulator's own log.
    void event(const QString &text);

private:
    void onReceived(const QByteArray &bytes);
    void answer(const ReceivedCommand &command);
    std::chrono::nanoseconds sinceStart() const;

    ControllerState m_state;
    std::unique_ptr<DeviceLink> m_link;
    QTimer m_blockTimer;
    QElapsedTimer m_started;
    CommandReader m_commandReader;
    ReceiveLog m_log;
    LineFlood m_flood;
    SettingsMemory m_settings;
    HistoryStore m_history;
};
