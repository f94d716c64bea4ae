/*
 * Gives tests their settings, loopback ports, a server-writable folder and a database of their
 * own. TestDatabase builds on the others: it loads the settings, names a file in a ServerFolder
 * and creates the database there, so its members must keep their declared order.
 */
#include "test_environment.h"

#include "db/connection_settings.h"
#include "db/schema.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <cstdlib>
#include <gtest/gtest.h>

namespace testing_support {

VeridaneSettings testSettings()
{
    const char *ini = std::getenv("VERIDANE_TEST_INI");
    if (!ini || !QFileInfo::exists(QString::fromLocal8Bit(ini)))
        throw std::runtime_error("the test settings are missing: run scripts/setup "
                                 "(VERIDANE_TEST_INI)");
    return VeridaneSettings::load(QString::fromLocal8Bit(ini));
}

bool listenOnStorablePort(QTcpServer &server)
{
    for (int attempt = 0; attempt < 200; ++attempt) {
        // The upper bound is exclusive, so ports run from 20000 to 32767, the largest SMALLINT. A
        // port in use makes listen() fail and another is drawn.
        const auto port = quint16(QRandomGenerator::global()->bounded(20000, 32768));
        if (server.listen(QHostAddress::LocalHost, port))
            return true;
    }
    return false;
}

quint16 freeStorablePort()
{
    QTcpServer probe;
    // The probe closes on return, which leaves the port to the program under test; 0 means none
    // was found.
    return listenOnStorablePort(probe) ? probe.serverPort() : 0;
}

ServerFolder::ServerFolder()
{
    if (!dir_.isValid())
        throw std::runtime_error("cannot create a temporary folder");
    // The server runs as its own user and creates the database file in here.
    QFile::setPermissions(dir_.path(), QFileDevice::Permissions(0x7777));
}

TestDatabase::TestDatabase()
    : settings_(testSettings())
    , file_(folder_.filePath(QStringLiteral("test.fdb")))
    , database_(std::make_unique<fb::Database>(db::createDatabase(params())))
{}

TestDatabase::~TestDatabase()
{
    try {
        // A database error must not leave the destructor, as that would end the whole test
        // program.
        database_->drop();
    } catch (const fb::Error &) {
        // The folder goes away with the test; nothing else to clean.
    }
}

fb::ConnectionParams TestDatabase::params() const
{
    return db::connectionParams(settings_.database, file_);
}

fb::Database TestDatabase::connectAgain() const
{
    fb::Database db(params());
    db.open();
    return db;
}

} // namespace testing_support
