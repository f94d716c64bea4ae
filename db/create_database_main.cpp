// veridane-create-database --ini FILE DATABASE: a fresh database at the current schema version.
// veridane-create-database --ini FILE --demo-devices PORT DATABASE: adds the demo's simulated
// controllers to an existing database (scripts/demo), the TCP one at 127.0.0.1:PORT.

#include "db/connection_settings.h"
#include "db/demo_devices.h"
#include "db/schema.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <cstdio>
#include <optional>

namespace {

// Exit code 2 marks a wrong command line; failures with the settings or the database give 1.
int usage()
{
    std::fprintf(stderr, "usage: veridane-create-database [--ini veridane.ini] "
                         "[--demo-devices PORT] FILE\n");
    return 2;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    QString ini;
    std::optional<int> demoPort;
    // Options come in pairs, and more than two arguments must remain, so the value at index 1
    // exists and the file name is left over. "--ini a.ini x.fdb" leaves x.fdb; "--ini a.ini" alone
    // leaves two arguments and ends in the usage text.
    while (args.size() > 2 && args.first().startsWith(QLatin1String("--"))) {
        if (args.first() == QLatin1String("--ini")) {
            ini = args.at(1);
        } else if (args.first() == QLatin1String("--demo-devices")) {
            bool valid = false;
            demoPort = args.at(1).toInt(&valid);
            // The device table stores ports as SMALLINT.
            if (!valid || *demoPort < 1 || *demoPort > 32767)
                return usage();
        } else {
            return usage();
        }
        args = args.mid(2);
    }
    if (args.size() != 1)
        return usage();
    // A relative path is resolved against this process's working directory before it goes into the
    // connection parameters.
    const QString file = QFileInfo(args.first()).absoluteFilePath();
    if (!ini.isEmpty() && !QFileInfo::exists(ini)) {
        std::fprintf(stderr, "settings file %s not found (run scripts/setup)\n", qPrintable(ini));
        return 1;
    }
    QStringList problems;
    const VeridaneSettings settings = VeridaneSettings::load(ini, &problems);
    // Prints the whole list before giving up, so that one run shows every problem found.
    for (const QString &problem : problems)
        std::fprintf(stderr, "%s: %s\n", qPrintable(ini), qPrintable(problem));
    if (!problems.isEmpty())
        return 1;
    try {
        // This branch returns before createDatabase is reached, so it works on a database that
        // must already exist.
        if (demoPort) {
            fb::Database database(db::connectionParams(settings.database, file));
            std::printf("%s\n", qPrintable(db::addDemoDevices(database, *demoPort)));
            return 0;
        }
        // The returned handle is not kept; the database file and its schema remain.
        db::createDatabase(db::connectionParams(settings.database, file));
    } catch (const fb::Error &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    std::printf("created %s (schema version %d)\n", qPrintable(file), db::currentSchemaVersion);
    return 0;
}
