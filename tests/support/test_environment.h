#pragma once

#include "platform/firebird/database.h"
#include "platform/settings/settings.h"

#include <QString>
#include <QTemporaryDir>
#include <memory>

namespace testing_support {

// The settings scripts/setup wrote (VERIDANE_TEST_INI); fails the test when they are missing.
VeridaneSettings testSettings();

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
