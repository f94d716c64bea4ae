#pragma once

#include <QByteArray>
#include <QtGlobal>
#include <ctime>
#include <gtest/gtest.h>
#include <optional>

// Local time Europe/Berlin while it lives, as on the users' computers; the zone before after.
class BerlinZone
{
public:
    BerlinZone()
        : hadTz_(qEnvironmentVariableIsSet("TZ"))
        , oldTz_(qgetenv("TZ"))
    {
        qputenv("TZ", "Europe/Berlin");
        tzset();
    }
    ~BerlinZone()
    {
        if (hadTz_)
            qputenv("TZ", oldTz_);
        else
            qunsetenv("TZ");
        tzset();
    }
    BerlinZone(const BerlinZone &) = delete;
    BerlinZone &operator=(const BerlinZone &) = delete;

private:
    bool hadTz_;
    QByteArray oldTz_;
};

class BerlinTime : public ::testing::Test
{
protected:
    void SetUp() override { zone_.emplace(); }
    void TearDown() override { zone_.reset(); }

private:
    std::optional<BerlinZone> zone_;
};
