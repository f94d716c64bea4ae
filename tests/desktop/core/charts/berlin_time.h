#pragma once

#include "tests/support/zone_for_test.h"

#include <gtest/gtest.h>
#include <optional>

// Local time Europe/Berlin while it lives, as on the users' computers; the zone before after.
class BerlinZone : public ZoneForTest
{
public:
    BerlinZone()
        : ZoneForTest("Europe/Berlin")
    {}
};

class BerlinTime : public ::testing::Test
{
protected:
    void SetUp() override { zone_.emplace(); }
    void TearDown() override { zone_.reset(); }

private:
    std::optional<BerlinZone> zone_;
};
