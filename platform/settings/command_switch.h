#pragma once

#include <QString>
#include <QStringList>

// Both programs: a switch is a whole parameter made of "/" or "-" and the word, in any case.
bool hasSwitch(const QStringList &arguments, const QString &word);
