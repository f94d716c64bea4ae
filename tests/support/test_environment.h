#pragma once

#include "platform/firebird/database.h"
#include "platform/settings/settings.h"
#include "qt_printing.h"

#include <QString>
#include <QTcpServer>
#include <QTemporaryDir>
#include <memory>

namespace testing_support {

// The settings scripts/setup wrote (VERIDANE_TEST_INI); fails the test when they are missing.
VeridaneSettings testSettings();

// Listens on loopback at a free port below 32768: the device table stores ports as SMALLINT.
bool listenOnStorablePort(QTcpServer &server);
// A free loopback port below 32768 for a program under test to listen on.
quint16 freeStorablePort();

// A temporary folder the Firebird server can write into (it opens database files itself).
class ServerFolder
{
public:
    ServerFolder();
    QString path() const { return dir_.path(); }
    QString filePath(const QString &name) const { return dir_.filePath(name); }

private:
    QTemporaryDir dir_;
};

// A fresh database at the current schema, dropped at the end of the test.
class TestDatabase
{
public:
    TestDatabase();
    ~TestDatabase();
    fb::Database &database() { return *database_; }
    fb::ConnectionParams params() const;
    // A second, independent attachment to the same database.
    fb::Database connectAgain() const;
    const VeridaneSettings &settings() const { return settings_; }
    QString file() const { return file_; }

private:
    VeridaneSettings settings_;
    ServerFolder folder_;
    QString file_;
    std::unique_ptr<fb::Database> database_;
};

} // namespace testing_support
