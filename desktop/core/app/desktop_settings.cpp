/*
 * Reads and writes the user's desktop settings through one QSettings object. Single values use
 * full "group/key" paths, while the window layout opens its group with beginGroup. That group has
 * to be closed again before returning, or later keys would be looked up below it. Stored values
 * reach the disk when QSettings syncs, at the latest when the object is destroyed.
 */
#include "desktop/core/app/desktop_settings.h"

namespace desktop {

namespace {

const QString languageKey = QStringLiteral("property/Language");
const QString versionKey = QStringLiteral("Version");
const QString whatsNewKey = QStringLiteral("property/WhatsNewAddress");
const QString databaseChoiceKey = QStringLiteral("Common/Tag");
const QString layoutGroup = QStringLiteral("frmMain");

} // namespace

TDesktopSettings::TDesktopSettings()
    : settings_(std::make_unique<QSettings>(QStringLiteral("nomvex"), QStringLiteral("veridane")))
{}

TDesktopSettings::TDesktopSettings(const QString &iniFile)
    : settings_(std::make_unique<QSettings>(iniFile, QSettings::IniFormat))
{}

QString TDesktopSettings::language()
{
    // Writing the default also creates the "property" group, without which storeLanguage stores
    // nothing.
    if (!settings_->contains(languageKey)) {
        settings_->setValue(languageKey, QStringLiteral("DE"));
        return QStringLiteral("DE");
    }
    return settings_->value(languageKey).toString();
}

void TDesktopSettings::storeLanguage(const QString &code)
{
    if (!settings_->childGroups().contains(QStringLiteral("property")))
        return;
    settings_->setValue(languageKey,
                        code == QLatin1String("EN") ? QStringLiteral("EN") : QStringLiteral("DE"));
}

QString TDesktopSettings::exchangeVersion(const QString &current)
{
    // Has to be read before the write below; the other way round, the caller would get the current
    // version back and could not notice an update.
    const QString previous = settings_->value(versionKey).toString();
    settings_->setValue(versionKey, current);
    return previous;
}

QString TDesktopSettings::whatsNewAddress() const
{
    return settings_->value(whatsNewKey).toString();
}

std::optional<int> TDesktopSettings::databaseChoice() const
{
    bool ok = false;
    // `ok` tells a stored 0, the first file in the list, from a missing or unreadable entry, for
    // which toInt returns 0 as well.
    const int index = settings_->value(databaseChoiceKey).toInt(&ok);
    return ok ? std::optional<int>(index) : std::nullopt;
}

void TDesktopSettings::storeDatabaseChoice(int index)
{
    settings_->setValue(databaseChoiceKey, index);
}

std::optional<WindowLayout> TDesktopSettings::windowLayout() const
{
    // Tested before the group is opened, so this early return leaves no group open. A group that
    // holds only some of the keys still gives a layout.
    if (!settings_->childGroups().contains(layoutGroup))
        return std::nullopt;
    WindowLayout layout;
    settings_->beginGroup(layoutGroup);
    layout.geometry = settings_->value(QStringLiteral("Geometry")).toByteArray();
    layout.maximized = settings_->value(QStringLiteral("Maximized"), false).toBool();
    // The struct's own initial value serves as the default, so a missing "CardWidth" reads as 380
    // and the number is kept in one place.
    layout.cardWidth = settings_->value(QStringLiteral("CardWidth"), layout.cardWidth).toInt();
    layout.overviewCardWidth =
        settings_->value(QStringLiteral("OverviewCardWidth"), layout.overviewCardWidth).toInt();
    layout.zoom = settings_->value(QStringLiteral("Zoom"), layout.zoom).toInt();
    settings_->endGroup();
    return layout;
}

void TDesktopSettings::storeWindowLayout(const WindowLayout &layout)
{
    // The key names have to match those in windowLayout, which would otherwise silently fall back
    // to its defaults.
    settings_->beginGroup(layoutGroup);
    settings_->setValue(QStringLiteral("Geometry"), layout.geometry);
    settings_->setValue(QStringLiteral("Maximized"), layout.maximized);
    settings_->setValue(QStringLiteral("CardWidth"), layout.cardWidth);
    settings_->setValue(QStringLiteral("OverviewCardWidth"), layout.overviewCardWidth);
    settings_->setValue(QStringLiteral("Zoom"), layout.zoom);
    settings_->endGroup();
}

} // namespace desktop
