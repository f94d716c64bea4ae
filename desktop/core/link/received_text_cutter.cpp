/*
 * Collects text in TCPReceivedStr and splits off each part that ends in ';', keeping the remainder
 * for the next call. With "a;b;c" received, "a" and "b" are returned and "c" stays pending.
 */
#include "desktop/core/link/received_text_cutter.h"

#include "platform/logging/logger.h"

namespace desktop {

QStringList TReceivedTextCutter::Cut(const QString &received)
{
    QStringList messages;
    TCPReceivedStr.append(received);
    qsizetype start = 0;
    for (qsizetype end = TCPReceivedStr.indexOf(u';'); end >= 0;
         end = TCPReceivedStr.indexOf(u';', start)) {
        messages.append(TCPReceivedStr.sliced(start, end - start));
        start = end + 1;
    }
    // Removed once after the loop, so the remainder is shifted only one time per call.
    TCPReceivedStr.remove(0, start);
    if (TCPReceivedStr.size() > MaxPendingChars) {
        logging::logError(QStringLiteral("TCPReceivedStr: %1 characters without ';' dropped")
                              .arg(TCPReceivedStr.size()));
        TCPReceivedStr.clear();
    }
    return messages;
}

} // namespace desktop
