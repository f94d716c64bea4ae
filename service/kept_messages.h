#pragma once

#include <QMutex>
#include <QString>
#include <QStringList>

// Debug lines kept in memory on a client's request and saved to a file. Written from the
// main thread and from the message server's connection threads, hence the lock.
class KeptMessages
{
public:
    void setStoring(bool on);
    bool isStoring() const;
    // Keeps "dd.mm.yyyy hh:nn:ss.zzz, Veridane-Dienst: " + text while storing is on.
    void keep(const QString &text);
    int count() const;
    QStringList lines() const;
    // Writes one kept line per line; the list is left as it was when the file cannot be
    // written. Returns an error text, empty on success.
    QString saveTo(const QString &path) const;
    void clear();

private:
    mutable QMutex mutex_;
    bool storing_ = false;
    QStringList lines_;
};
