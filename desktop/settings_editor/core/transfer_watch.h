#pragma once

#include <QObject>
#include <QTimer>
#include <chrono>

// A settings transfer the service never answers must not leave the editor disabled for
// good: without progress, new items or the finish for a while the transfer counts as lost.
namespace settings_editor {

class TransferWatch : public QObject
{
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds DefaultSilence{30000};

    explicit TransferWatch(std::chrono::milliseconds silence = DefaultSilence,
                           QObject *parent = nullptr);

    bool isRunning() const { return m_timer.isActive(); }
    void start();
    // Any sign of life of the transfer.
    void poke();
    void finish();

signals:
    void silent();

private:
    QTimer m_timer;
};

} // namespace settings_editor
