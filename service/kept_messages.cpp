#include "service/kept_messages.h"

#include <QDateTime>
#include <QSaveFile>

void KeptMessages::setStoring(bool on)
{
    QMutexLocker lock(&mutex_);
    storing_ = on;
}

bool KeptMessages::isStoring() const
{
    QMutexLocker lock(&mutex_);
    return storing_;
}

void KeptMessages::keep(const QString &text)
{
    QMutexLocker lock(&mutex_);
    if (!storing_)
        return;
    lines_ << QDateTime::currentDateTime().toString(QStringLiteral("dd.MM.yyyy HH:mm:ss.zzz")) +
                  QStringLiteral(", Veridane-Dienst: ") + text;
}

int KeptMessages::count() const
{
    QMutexLocker lock(&mutex_);
    return int(lines_.size());
}

QStringList KeptMessages::lines() const
{
    QMutexLocker lock(&mutex_);
    return lines_;
}

QString KeptMessages::saveTo(const QString &path) const
{
    QMutexLocker lock(&mutex_);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return file.errorString();
    for (const QString &line : lines_)
        file.write((line + QLatin1Char('\n')).toUtf8());
    return file.commit() ? QString() : file.errorString();
}

void KeptMessages::clear()
{
    QMutexLocker lock(&mutex_);
    lines_.clear();
}
