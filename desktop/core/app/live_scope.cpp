/*
 * Sorts the comma-separated texts of the message link into those that concern single devices or
 * act on them and the rest, by looking at one leading field.
 */
#include "desktop/core/app/live_scope.h"

namespace desktop {

bool namesServiceDevice(const QString &serviceMessage)
{
    bool number = false;
    // A first field that is not a number leaves `number` false, so such a message is kept.
    const int device = serviceMessage.section(QLatin1Char(','), 0, 0).toInt(&number);
    return number && device >= 0;
}

QStringList withoutDeviceMessages(const QStringList &batch)
{
    QStringList kept;
    for (const QString &message : batch) {
        if (!namesServiceDevice(message))
            kept << message;
    }
    return kept;
}

bool isDeviceCommand(const QString &clientMessage)
{
    static const QStringList words{
        QStringLiteral("StartDownload"),  QStringLiteral("StartDownloadToFile"),
        QStringLiteral("ClearMemory"),    QStringLiteral("ClearData"),
        QStringLiteral("DownloadConfig"), QStringLiteral("UploadConfig")};
    QString word = clientMessage.section(QLatin1Char(','), 1, 1);
    if (const qsizetype end = word.indexOf(QLatin1Char(';')); end >= 0)
        word.truncate(end); // "%d,ClearMemory;" has no data field
    // "-1,CheckProperty,;" gives the word "CheckProperty", which is not listed, so it still goes
    // out.
    return words.contains(word);
}

} // namespace desktop
