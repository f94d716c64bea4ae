#pragma once

#include <QMutex>
#include <QString>
#include <QStringList>

// Replaces known secrets (database password, mail password, emoncms key) in every debug line
// by a fixed mask, as a last guard behind the masking where the lines are built.
class SecretMask
{
public:
    static QString mask() { return QStringLiteral("********"); }

    // Secrets shorter than four characters would mask ordinary words; they are masked only
    // where the lines are built.
    void add(const QString &secret);
    QString apply(QString text) const;

private:
    mutable QMutex mutex_;
    QStringList secrets_;
};
