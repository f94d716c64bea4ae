/*
 * Takes the update account's password from an input stream and stores it protected in the ini
 * file. runStoreUpdatePassword only supplies the application object, the program folder and the
 * standard streams; storeUpdatePassword does the work on whatever streams it is given. The key
 * file setting is looked up before the input is read, and a failure handled here leaves a line on
 * err and gives exit code 1.
 */
#include "desktop/core/update/update_password.h"

#include "platform/secrets/secret_box.h"
#include "platform/settings/program_folder.h"
#include "platform/settings/settings.h"

#include <QCoreApplication>
#include <QDir>
#include <QSettings>
#include <QTextStream>
#include <cstdio>

namespace desktop::update {

bool isStoreUpdatePasswordStart(int argc, char *argv[])
{
    for (int i = 1; i < argc; ++i)
        if (QString::fromLocal8Bit(argv[i]) == storeUpdatePasswordSwitch)
            return true;
    return false;
}

int runStoreUpdatePassword(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QTextStream in(stdin);
    QTextStream err(stderr);
    return storeUpdatePassword(programFolder(), in, err);
}

int storeUpdatePassword(const QString &programFolder, QTextStream &in, QTextStream &err)
{
    const QString iniPath = QDir(programFolder).filePath(VeridaneSettings::fileName());
    const VeridaneSettings settings = VeridaneSettings::load(iniPath);
    if (settings.keyFile.isEmpty()) {
        err << "no installation key: [Secrets] KeyFile is not set in " << iniPath << '\n';
        return 1;
    }
    const QString password = in.readLine();
    if (password.isEmpty()) {
        err << "no password on the first line of the input\n";
        return 1;
    }
    try {
        const SecretBox secrets = SecretBox::fromKeyFile(settings.keyFile);
        QSettings ini(iniPath, QSettings::IniFormat);
        ini.setValue(QStringLiteral("Update/Password"), secrets.protect(password));
        // setValue only changes the copy in memory. sync writes it out now, so that status can
        // tell a failed write before success is reported.
        ini.sync();
        if (ini.status() != QSettings::NoError) {
            err << iniPath << " cannot be written\n";
            return 1;
        }
    } catch (const SecretError &e) {
        err << e.what() << '\n';
        return 1;
    }
    err << "[Update] Password stored protected in " << iniPath << '\n';
    return 0;
}

} // namespace desktop::update
