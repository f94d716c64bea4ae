#pragma once

#include "platform/service_host/result.h"

#include <QString>
#include <optional>

// The systemd unit that runs the service: written by "--install", removed by "--uninstall".
struct UnitSpec
{
    QString serviceName = QStringLiteral("VeriDane_Srv");
    QString executable;    // the service program
    QString programFolder; // passed to it as --home
    QString unitFolder = QStringLiteral("/etc/systemd/system");
    // Whether systemctl is run after writing or before removing the unit; unset: only where
    // systemd is the init system. Tests name a stand-in for systemctl.
    std::optional<bool> runSystemctl;
    QString systemctl = QStringLiteral("systemctl");
};

QString unitFilePath(const UnitSpec &spec);

// The unit file's text; fails for a path systemd cannot start a program from.
Result<QString> unitText(const UnitSpec &spec);

// Writes the unit, then reloads systemd and enables the unit. The text says what was done.
Result<QString> installUnit(const UnitSpec &spec);
// Disables the unit, removes its file and reloads systemd.
Result<QString> uninstallUnit(const UnitSpec &spec);

// One word of an ExecStart line: quoted, with systemd's specifiers, variables and escapes
// made literal. The program itself may not hold a backslash, a quote or a control character.
Result<QString> execStartProgram(const QString &path);
QString execStartArgument(const QString &argument);

// The folder a unit's text passes to the service as --home; nothing when it passes none.
std::optional<QString> unitProgramFolder(const QString &unitText);
