/*
 * Checks two pure mappings: systemd's load and active state of a unit to a service status, and a
 * service name in any case to its fixed spelling.
 */
#include "case_name.h"
#include "platform/service_control/service_status.h"

#include <gtest/gtest.h>

namespace {

// One row of the table: the two states as systemd words them, and the status they must give.
struct UnitCase
{
    const char *loadState;
    const char *activeState;
    int status;
};

class UnitStateMapping : public ::testing::TestWithParam<UnitCase>
{};

TEST_P(UnitStateMapping, GivesTheServiceStatus)
{
    const UnitCase &c = GetParam();
    EXPECT_EQ(service_status::fromSystemdUnit(QString::fromLatin1(c.loadState),
                                              QString::fromLatin1(c.activeState)),
              c.status)
        << c.loadState << "/" << c.activeState;
}

// The active state counts only for a loaded unit: "loaded" with "inactive" is stopped, "masked"
// with "inactive" is not available. An active state without a mapping, such as "maintenance", is
// not available either.
INSTANTIATE_TEST_SUITE_P(
    Table, UnitStateMapping,
    ::testing::Values(UnitCase{"loaded", "active", service_status::running},
                      UnitCase{"loaded", "reloading", service_status::running},
                      UnitCase{"loaded", "inactive", service_status::stopped},
                      UnitCase{"loaded", "failed", service_status::stopped},
                      UnitCase{"loaded", "activating", service_status::startPending},
                      UnitCase{"loaded", "deactivating", service_status::stopPending},
                      UnitCase{"loaded", "maintenance", service_status::notAvailable},
                      UnitCase{"not-found", "inactive", service_status::notAvailable},
                      UnitCase{"error", "inactive", service_status::notAvailable},
                      UnitCase{"masked", "inactive", service_status::notAvailable},
                      UnitCase{"", "", service_status::notAvailable}),
    [](const auto &info) {
        // Both states go into the name, since "inactive" alone occurs in several rows and test
        // names must be unique.
        return caseName(std::string(info.param.loadState) + " " + info.param.activeState);
    });

TEST(ServiceName, IsComparedWithoutRegardToCase)
{
    EXPECT_EQ(canonicalServiceName(QStringLiteral("veridane_srv")), veridaneServiceName());
    EXPECT_EQ(canonicalServiceName(QStringLiteral("VERIDANE_SRV")), veridaneServiceName());
    // A foreign name comes back as it was, its case untouched.
    EXPECT_EQ(canonicalServiceName(QStringLiteral("Other")), QStringLiteral("Other"));
}

} // namespace
