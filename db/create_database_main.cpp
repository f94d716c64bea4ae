// veridane-create-database --ini FILE DATABASE: a fresh database at the current schema version.

#include "db/connection_settings.h"
#include "db/schema.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    QString ini;
    if (args.size() == 3 && args.first() == QLatin1String("--ini")) {
        ini = args.at(1);
        args = args.mid(2);
    }
    if (args.size() != 1) {
        std::fprintf(stderr, "usage: veridane-create-database [--ini veridane.ini] FILE\n");
        return 2;
    }
    const QString file = QFileInfo(args.first()).absoluteFilePath();
    if (!ini.isEmpty() && !QFileInfo::exists(ini)) {
        std::fprintf(stderr, "settings file %s not found (run scripts/setup)\n", qPrintable(ini));
        return 1;
    }
    const VeridaneSettings settings = VeridaneSettings::load(ini);
    try {
        db::createDatabase(db::connectionParams(settings.database, file));
    } catch (const fb::Error &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    std::printf("created %s (schema version %d)\n", qPrintable(file), db::currentSchemaVersion);
    return 0;
}
