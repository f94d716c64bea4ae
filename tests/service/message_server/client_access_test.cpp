/*
 * Checks which peer addresses a comma-separated setting lets in. fromSetting() turns the text into
 * a ClientAccess and hands back the entries it could not read, and admits() then judges one
 * address at a time. A blank setting stands for loopback and the host's own networks, whereas a
 * setting with nothing readable in it admits nobody.
 */
#include "case_name.h"
#include "service/message_server/client_access.h"

#include <QNetworkInterface>
#include <gtest/gtest.h>

namespace {

struct AccessCase
{
    const char *setting;
    const char *peer;
    bool admitted;
};

class AllowedClients : public testing::TestWithParam<AccessCase>
{};

TEST_P(AllowedClients, AdmitsExactlyTheListedAddressesAndNetworks)
{
    const AccessCase &c = GetParam();
    QStringList unreadable;
    const ClientAccess access =
        ClientAccess::fromSetting(QString::fromUtf8(c.setting), &unreadable);
    EXPECT_TRUE(unreadable.isEmpty()) << unreadable.join(u',').toStdString();
    EXPECT_EQ(access.admits(QHostAddress(QString::fromUtf8(c.peer))), c.admitted)
        << c.setting << " / " << c.peer;
}

INSTANTIATE_TEST_SUITE_P(
    Settings, AllowedClients,
    testing::Values(AccessCase{"10.0.0.0/8", "10.200.3.4", true},
                    AccessCase{"10.0.0.0/8", "127.0.0.1", false},
                    AccessCase{"10.0.0.0/8", "::ffff:10.0.0.7", true},
                    AccessCase{"::ffff:10.0.0.7", "10.0.0.7", true},
                    AccessCase{"192.168.1.20", "192.168.1.20", true},
                    AccessCase{"192.168.1.20", "192.168.1.21", false},
                    AccessCase{" 10.0.0.1 , 192.168.5.0/24 ", "192.168.5.77", true},
                    AccessCase{"fd00::/8", "fd12:3456::1", true},
                    AccessCase{"fd00::/8", "fe80::1", false},
                    AccessCase{"fd00::/8", "10.0.0.1", false}, AccessCase{"::1", "::1", true},
                    AccessCase{"127.0.0.1", "::1", false}),
    [](const auto &info) {
        // Several settings occur more than once, so the peer is part of the name: test names
        // within a suite must be unique.
        return caseName(std::string_view(info.param.peer)) + "_in_" +
               caseName(std::string_view(info.param.setting));
    });

TEST(AllowedClientsSetting, UnreadableEntriesAreReportedAndAdmitNobody)
{
    QStringList unreadable;
    // 300 does not fit an octet, and an IPv6 prefix has at most 128 bits. The readable first entry
    // stays in force beside them.
    const ClientAccess access = ClientAccess::fromSetting(
        QStringLiteral("10.0.0.0/8, nonsense, 300.1.1.1, ::1/999"), &unreadable);
    EXPECT_EQ(unreadable, (QStringList{"nonsense", "300.1.1.1", "::1/999"}));
    EXPECT_TRUE(access.admits(QHostAddress("10.1.1.1")));
    EXPECT_FALSE(access.admits(QHostAddress("127.0.0.1")));
}

TEST(AllowedClientsSetting, OnlyUnreadableEntriesDoNotFallBackToTheDefault)
{
    const ClientAccess access = ClientAccess::fromSetting(QStringLiteral("localhost"));
    // Loopback is what the default would admit, so this would fail if an unreadable setting were
    // treated like an empty one.
    EXPECT_FALSE(access.admits(QHostAddress::LocalHost));
}

TEST(AllowedClientsSetting, EmptyAdmitsLoopbackAndTheHostsOwnNetworks)
{
    const ClientAccess access = ClientAccess::fromSetting(QStringLiteral("  "));
    EXPECT_TRUE(access.admits(QHostAddress("127.0.0.1")));
    EXPECT_TRUE(access.admits(QHostAddress("127.0.0.2")));
    EXPECT_TRUE(access.admits(QHostAddress("::1")));
    EXPECT_TRUE(access.admits(QHostAddress("::ffff:127.0.0.1")));
    for (const QNetworkInterface &interface : QNetworkInterface::allInterfaces()) {
        if (!interface.flags().testFlag(QNetworkInterface::IsUp))
            continue;
        for (const QNetworkAddressEntry &own : interface.addressEntries())
            EXPECT_TRUE(access.admits(own.ip())) << own.ip().toString().toStdString();
    }
    // Documentation ranges: on no interface of a test machine.
    EXPECT_FALSE(access.admits(QHostAddress("198.51.100.7")));
    EXPECT_FALSE(access.admits(QHostAddress("2001:db8::7")));
}

} // namespace
