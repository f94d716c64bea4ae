#pragma once

#include "test_environment.h"

#include <QDateTime>

namespace testing_support {

// A fresh database with helpers that write log rows as the service does, each committed.
class LogRows
{
public:
    void addDevice(int id, const QString &name);
    void renameInput(int device, int input, const QString &name);
    void dropInput(int device, int input);
    void addLogging(int id, const QDateTime &when, const QString &message);
    // A recorded value (KURVENAUFZEICHNUNG) with its first input and text; no text: NULL.
    void addValue(int device, const QDateTime &when, double input1, const QString &text1 = {});
    void addSensorEvent(int device, int input, int type, const QDateTime &comes,
                        const QDateTime &goes = {});
    // Rows as another attachment sees them (committed data only).
    int count(const QString &table);

    TestDatabase fixture;

private:
    void run(const QString &sql, const QVariantList &params);
};

QDateTime at(int month, int day, int hour, int minute = 0, int second = 0);

} // namespace testing_support
