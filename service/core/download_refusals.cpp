/*
 * Sends the reason at once and queues the position in held_. Refuse then runs the same check as
 * the end of a download, so with nothing running the "DownloadFinished" follows immediately.
 */
#include "service/core/download_refusals.h"

#include "service/core/client_text.h"

DownloadRefusals::DownloadRefusals(Send send, std::function<bool()> downloadsRunning)
    : send_(std::move(send))
    , downloadsRunning_(std::move(downloadsRunning))
{}

void DownloadRefusals::Refuse(int position, const QString &text)
{
    send_(-1, QStringLiteral("ShowMessageError"), clientSafe(text));
    held_.push_back(position);
    DownloadEnded();
}

void DownloadRefusals::DownloadEnded()
{
    if (held_.empty() || downloadsRunning_())
        return;
    // The list is emptied before the first send, so a send that leads back here cannot answer the
    // same position twice.
    for (const int position : std::exchange(held_, {}))
        send_(position, QStringLiteral("Update"), QStringLiteral("DownloadFinished"));
}
