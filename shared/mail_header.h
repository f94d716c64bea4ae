#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

// Header texts of an outgoing mail (RFC 5322 with RFC 2047 encoded words for non-ASCII).

// A display name: as it stands when it is a plain ASCII atom sequence, quoted when it holds
// specials, as UTF-8 encoded words when it holds other characters.
QByteArray encodePhrase(const QString &text);

// A free text such as the subject: as it stands when it is short printable ASCII, otherwise as
// UTF-8 encoded words on folded lines.
QByteArray encodeUnstructured(const QString &text);

// "Tue, 04 Mar 2025 07:30:00 +0100".
QByteArray mailDate(const QDateTime &time);

// "Name: item, item, ..." folded so that no line runs past 78 characters where it can be
// avoided.
QByteArray foldedListHeader(const QByteArray &name, const QList<QByteArray> &items);
