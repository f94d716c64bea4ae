#pragma once

// The process's local zone for the time of one test: TZ set, and read again by the C library.

#include <QByteArray>
#include <QtGlobal>
#include <ctime>

class ZoneForTest
{
public:
    explicit ZoneForTest(const char *zone)
        : had_(qEnvironmentVariableIsSet("TZ"))
        , old_(qgetenv("TZ"))
    {
        qputenv("TZ", zone);
        tzset();
    }
    ~ZoneForTest()
    {
        if (had_)
            qputenv("TZ", old_);
        else
            qunsetenv("TZ");
        tzset();
    }
    ZoneForTest(const ZoneForTest &) = delete;
    ZoneForTest &operator=(const ZoneForTest &) = delete;

private:
    bool had_;
    QByteArray old_;
};
