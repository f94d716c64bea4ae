#pragma once

#include <QByteArray>
#include <QSettings>
#include <QString>
#include <memory>
#include <optional>

namespace desktop {

// The main window's placement and view sizes as the user left them.
struct WindowLayout
{
    QByteArray geometry;
    bool maximized = false;
    int cardWidth = 380;       // card view
    int overviewCardWidth = 0; // overview; 0 lets the cards size themselves
    int zoom = 100;            // zoom slider position (95..115)

    bool operator==(const WindowLayout &) const = default;
};

// The user's own settings of the desktop program: QSettings("nomvex", "veridane") in the user
// scope, groups named after the keys the program has always used ("property", "frmMain").
class TDesktopSettings
{
public:
    TDesktopSettings();
    // A settings file of its own (tests).
    explicit TDesktopSettings(const QString &iniFile);

    // "property/Language"; created with "DE" when missing.
    QString language();
    // Writes "property/Language" = "EN" for "EN" and "DE" for any other code, only when the
    // "property" group exists.
    void storeLanguage(const QString &code);

    // Reads "Version" and writes the current version text; returns what was there before
    // (empty on the first start).
    QString exchangeVersion(const QString &current);

    // Base address of the what's-new pages ("property/WhatsNewAddress"); empty when unset.
    QString whatsNewAddress() const;

    // The database file chosen last among several, by its index in the list ("Common/Tag").
    std::optional<int> databaseChoice() const;
    void storeDatabaseChoice(int index);

    std::optional<WindowLayout> windowLayout() const;
    void storeWindowLayout(const WindowLayout &layout);

    void sync() { settings_->sync(); }
    // A second handle on the same store, for a dialog that keeps its own group.
    std::unique_ptr<QSettings> openAgain() const
    {
        return std::make_unique<QSettings>(settings_->fileName(), settings_->format());
    }

private:
    std::unique_ptr<QSettings> settings_;
};

} // namespace desktop
