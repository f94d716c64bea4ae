/*
 * Keeps a list of secrets and replaces them in texts; one mutex guards the list, so add and apply
 * may run on different threads.
 */
#include "service/core/secret_mask.h"

void SecretMask::add(const QString &secret)
{
    if (secret.size() < 4)
        return;
    QMutexLocker lock(&mutex_);
    if (!secrets_.contains(secret))
        secrets_ << secret;
}

QString SecretMask::apply(QString text) const
{
    QMutexLocker lock(&mutex_);
    for (const QString &secret : secrets_)
        text.replace(secret, mask());
    return text;
}
