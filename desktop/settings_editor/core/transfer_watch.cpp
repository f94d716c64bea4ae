/*
 * A single-shot countdown: start() arms it, poke() begins the full interval again only while it
 * runs, finish() disarms it, and running out emits silent() once.
 */
#include "desktop/settings_editor/core/transfer_watch.h"

namespace settings_editor {

TransferWatch::TransferWatch(std::chrono::milliseconds silence, QObject *parent)
    : QObject(parent)
{
    m_timer.setSingleShot(true);
    m_timer.setInterval(silence);
    connect(&m_timer, &QTimer::timeout, this, &TransferWatch::silent);
}

void TransferWatch::start()
{
    m_timer.start();
}

void TransferWatch::poke()
{
    if (m_timer.isActive()) {
        m_timer.start();
    }
}

void TransferWatch::finish()
{
    m_timer.stop();
}

} // namespace settings_editor
