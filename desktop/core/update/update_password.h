#pragma once

#include <QString>
#include <QStringList>

class QTextStream;

namespace desktop::update {

// "VeriDane --store-update-password [--home DIR]": reads the update account's password from
// the first line of stdin (never from the command line, where every user could see it) and
// writes it protected with the installation key as [Update] Password of veridane.ini.
inline const QString storeUpdatePasswordSwitch = QStringLiteral("--store-update-password");

bool isStoreUpdatePasswordStart(int argc, char *argv[]);
// The command as main() runs it: no window, the program folder of the command line.
int runStoreUpdatePassword(int argc, char *argv[]);
// The command's exit code: 0 stored; 1 with the reason on `err`.
int storeUpdatePassword(const QString &programFolder, QTextStream &in, QTextStream &err);

} // namespace desktop::update
