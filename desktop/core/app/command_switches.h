#pragma once

#include <QString>
#include <QStringList>

namespace desktop {

// A switch is a whole parameter made of "/" or "-" and the word, in any case. The first
// argument (the program) is never a switch.
bool hasSwitch(const QStringList &arguments, const QString &word);

} // namespace desktop
