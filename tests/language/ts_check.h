#pragma once

#include <QByteArray>
#include <QStringList>

// Reads a Qt Linguist file and names every message a user would see untranslated or wrongly
// filled: unfinished, empty, left over from old sources, or with other placeholders (%1, %n)
// than its source. Empty when the file is complete; a file that cannot be read is a problem too.
QStringList translationProblems(const QByteArray &tsText);
