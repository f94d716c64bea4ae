/*
 * Builds a temporary folder in which a program can run: key file, ports, settings file and, on
 * request, a database. The constructor fills settings_ before saving it and creates the database
 * last; the destructor drops the database before the folder goes. The other methods prepare or
 * read rows through the fixture's own attachment, each in a transaction of its own, and those that
 * write commit before returning. They dereference database_, so they need a fixture built with a
 * database.
 */
#include "program_folder_fixture.h"

#include "db/connection_settings.h"
#include "db/program_options.h"
#include "db/schema.h"
#include "platform/firebird/transaction.h"
#include "test_environment.h"

#include <QDir>
#include <QFile>
#include <cstdlib>

namespace testing_support {

ProgramFolderFixture::ProgramFolderFixture(bool withDatabase)
    : settings_(testSettings())
{
    if (!dir_.isValid())
        throw std::runtime_error("cannot create a temporary program folder");
    // QTemporaryDir gives access to the owner only; this opens the folder to all accounts, so that
    // a process under another one can create and open files in it.
    QFile::setPermissions(dir_.path(), QFileDevice::Permissions(0x7777));
    const QString key = filePath(QStringLiteral("secret.key"));
    QFile keyFile(key);
    if (!keyFile.open(QIODevice::WriteOnly))
        throw std::runtime_error("cannot write the key file");
    keyFile.write(QByteArray(32, 'k'));
    keyFile.close();
    settings_.keyFile = key;
    // Programs under test run side by side: each gets ports of its own.
    settings_.messageLinkPort = freeStorablePort();
    settings_.logPort = freeStorablePort();
    // Comes after the key path and both ports are set; later changes through settings() reach the
    // file only with another saveSettings().
    saveSettings();
    // Last, because a throwing constructor runs no destructor: a failure in the steps above leaves
    // no database to drop.
    if (withDatabase)
        database_ = std::make_unique<fb::Database>(
            db::createDatabase(db::connectionParams(settings_.database, databaseFile())));
}

ProgramFolderFixture::~ProgramFolderFixture()
{
    // An exception leaving a destructor would end the test process. The drop also has to come
    // before the members go; dir_ is declared first and so is destroyed last, after the
    // attachment.
    try {
        if (database_)
            database_->drop();
    } catch (const fb::Error &) {
        // A program under test may still hold it; the folder goes anyway.
    }
}

void ProgramFolderFixture::saveSettings() const
{
    settings_.save(filePath(VeridaneSettings::fileName()));
}

void ProgramFolderFixture::linkLanguageFolder() const
{
    const char *bin = std::getenv("VERIDANE_BIN_DIR");
    // Without the variable no link is made, and the folder stays without translations.
    if (bin)
        QFile::link(QDir(QString::fromLocal8Bit(bin)).filePath(QStringLiteral("Language")),
                    filePath(QStringLiteral("Language")));
}

void ProgramFolderFixture::addDevice(int id, const QString &name, int comPort, const QString &host,
                                     int port, bool active, int deviceType, int updateInterval)
{
    fb::Transaction tr = database_->begin();
    // Values are bound by position, and the column order differs from the parameter order: comPort
    // comes before host, and updateInterval before deviceType.
    tr.execute(QStringLiteral("INSERT INTO VERIDANE (VERIDANE_ID, AKTIV, BEZEICHNUNG, COMPORT, "
                              "IP_ADRESSE, PORT, UPDATE_INTERVAL, GERAETE_TYP) "
                              "VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
               {id, active, name, comPort, host, port, updateInterval, deviceType});
    tr.commit();
}

void ProgramFolderFixture::setInput(int device, int input, bool active, const QString &name,
                                    const QString &units)
{
    fb::Transaction tr = database_->begin();
    // Changes existing rows only, so addDevice() has to come first; an unknown device or input
    // matches no row and nothing is stored.
    tr.execute(QStringLiteral("UPDATE VERIDANE_EINSTELLUNGEN SET AKTIV = ?, BEZEICHNUNG = ?, "
                              "MASSEINHEIT = ? WHERE VERIDANE_ID = ? AND EINGANG_ID = ?"),
               {active, name, units, device, input});
    tr.commit();
}

void ProgramFolderFixture::setOption(int id, const QString &value)
{
    fb::Transaction tr = database_->begin();
    // Without a MATCHING clause Firebird compares the primary key, so an option can be set
    // repeatedly. The name is made from the id: 7 gives "option 7".
    tr.execute(QStringLiteral("UPDATE OR INSERT INTO PROGRAMM_PROPERTY (ID, PROPERTY_NAME, "
                              "PROPERTY_VALUE) VALUES (?, ?, ?)"),
               {id, QStringLiteral("option %1").arg(id), value});
    tr.commit();
}

QStringList ProgramFolderFixture::loggingTexts()
{
    fb::Transaction tr = database_->begin();
    QStringList texts;
    // SQL promises no row order without ORDER BY.
    for (const fb::Row &row : tr.query(QStringLiteral("SELECT MELDUNG FROM LOGGING ORDER BY ID")))
        texts << row.at(0).toString();
    return texts;
}

void ProgramFolderFixture::addSnapshot(int device, const QDateTime &at, const QByteArray &control,
                                       const QByteArray &socket)
{
    fb::Transaction tr = database_->begin();
    // Only four values are bound: device, time and the two data blocks. The other columns get the
    // same constants in each snapshot.
    tr.execute(QStringLiteral("INSERT INTO GERAETE_EINSTELLUNGEN (VERIDANE_ID, GESPEICHERT_AM, "
                              "FIRMWARE, FW_TYP, FW_VERSION, CONTROL_DATA, SOCKET_DATA, "
                              "BEMERKUNGEN, STATUS) VALUES (?, ?, 'x', 2, 28, ?, ?, 'edit', 1)"),
               {device, at, control, socket});
    tr.commit();
}

int ProgramFolderFixture::historyRowCount(int device)
{
    // A new transaction per call lets a test ask repeatedly and see rows the program has committed
    // in between. No rows gives 0.
    fb::Transaction tr = database_->begin();
    const int n =
        tr.queryValue(
              QStringLiteral("SELECT COUNT(*) FROM KURVENAUFZEICHNUNG WHERE VERIDANE_ID = ?"),
              {device})
            .toInt();
    tr.commit();
    return n;
}

} // namespace testing_support
