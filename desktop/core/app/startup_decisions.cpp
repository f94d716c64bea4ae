#include "desktop/core/app/startup_decisions.h"

#include "platform/version/version.h"

#include <QStringList>

namespace desktop {

SchemaStep schemaStep(int version)
{
    if (version < currentSchemaVersion)
        return SchemaStep::NeedsUpgrade;
    if (version > currentSchemaVersion)
        return SchemaStep::Newer;
    return SchemaStep::Current;
}

UpgradeStep upgradeStep(int serviceStatus, bool stopAttempted)
{
    if (serviceStatus == serviceNotAvailable || IsServiceStopped(serviceStatus))
        return UpgradeStep::RunUpgrade;
    return stopAttempted ? UpgradeStep::ServiceStillRuns : UpgradeStep::StopService;
}

QUrl whatsNewPage(const QString &previousVersion, const QString &currentVersion,
                  const QString &language, const QString &baseAddress)
{
    if (previousVersion == currentVersion || baseAddress.isEmpty())
        return {};
    const QUrl base(baseAddress.endsWith(QLatin1Char('/')) ? baseAddress
                                                           : baseAddress + QLatin1Char('/'));
    if (!base.isValid() || base.isRelative())
        return {};
    return base.resolved(QUrl(language == QLatin1String("DE") ? QStringLiteral("Was-ist-neu.html")
                                                              : QStringLiteral("Whats-new.html")));
}

QString GetFileVersionText()
{
    const QStringList parts = fileVersionText().split(QLatin1Char('.'));
    if (parts.size() != 4)
        return fileVersionText();
    return QStringLiteral("%1.%2.%3 Build %4").arg(parts[0], parts[1], parts[2], parts[3]);
}

} // namespace desktop
