#pragma once

#include "platform/firebird/database.h"
#include "platform/settings/settings.h"
#include "qt_printing.h"

#include <QDateTime>
#include <QTemporaryDir>
#include <memory>

namespace testing_support {

// A program folder as the service and the desktop program expect it: veridane.ini with the test
// login and its own key file, and (unless told otherwise) a fresh database "Veridane.FDB".
class ProgramFolderFixture
{
public:
    explicit ProgramFolderFixture(bool withDatabase = true);
    ~ProgramFolderFixture();

    QString path() const { return dir_.path(); }
    QString filePath(const QString &name) const { return dir_.filePath(name); }
    QString databaseFile() const { return filePath(QStringLiteral("Veridane.FDB")); }
    VeridaneSettings &settings() { return settings_; }
    // Writes veridane.ini again after the settings were changed.
    void saveSettings() const;
    // The fixture's own attachment (the program under test has its own).
    fb::Database &database() { return *database_; }
    bool hasDatabase() const { return bool(database_); }
    // Links Language/ of the build so the translation files can be found.
    void linkLanguageFolder() const;

    // Adds a device row; its inputs and socket names come from the database's trigger.
    void addDevice(int id, const QString &name, int comPort, const QString &host, int port,
                   bool active = true, int deviceType = 0, int updateInterval = 0);
    void setInput(int device, int input, bool active, const QString &name, const QString &units);
    void setOption(int id, const QString &value);
    // LOGGING.MELDUNG in insertion order.
    QStringList loggingTexts();
    // A settings snapshot of a V28 controller as the editor saves it (STATUS 1).
    void addSnapshot(int device, const QDateTime &at, const QByteArray &control,
                     const QByteArray &socket);
    // Rows of KURVENAUFZEICHNUNG of the device.
    int historyRowCount(int device);

private:
    QTemporaryDir dir_;
    VeridaneSettings settings_;
    std::unique_ptr<fb::Database> database_;
};

} // namespace testing_support
