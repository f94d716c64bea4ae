/*
 * Checks how TDeviceReload bridges a time in which the database does not answer. Its first
 * callback reads devices and options, here from FakeDatabase, and its second puts a successful
 * read in place of what is shown. A failed read is announced once and then repeated by a timer
 * until one succeeds. The retries need a running event loop, which QTest::qWaitFor provides.
 */
#include "desktop/core/devices/device_reload.h"

#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

using desktop::LoadDevicesResult;
using desktop::MainWindowOptions;
using desktop::RVeridane;
using desktop::TDeviceReload;

namespace {

// A database that answers or not; each read that answers finds `devices`.
struct FakeDatabase
{
    LoadDevicesResult read(TVeridanesList<RVeridane> &list, MainWindowOptions &options)
    {
        // Counted before the check below, so failed reads count too and the test can wait for
        // retries.
        ++reads;
        LoadDevicesResult result;
        if (!answers) {
            result.error = QStringLiteral("connection lost");
            // The list and the options are left untouched on this path; only the result tells of
            // the failure.
            result.unreadable = true;
            return result;
        }
        for (const QString &name : devices) {
            RVeridane device;
            device.VeridaneName = name;
            list.Add(device);
        }
        // Serves as a mark that the options of a successful read reach the caller along with the
        // devices.
        options.EMail_Port = 25;
        return result;
    }

    // The test sets these fields by position in braces, so `answers` must stay first and `devices`
    // second.
    bool answers = true;
    QStringList devices;
    int reads = 0;
};

QStringList names(const TVeridanesList<RVeridane> &list)
{
    QStringList shown;
    for (qsizetype i = 0; i < list.Count(); ++i)
        shown << list[i].VeridaneName.toText();
    return shown;
}

} // namespace

// A read that fails keeps what is shown, says so once however often it is retried, and the
// first read that answers replaces it.
TEST(DeviceReload, TheShownDevicesStayUntilAReadAnswers)
{
    FakeDatabase database{false, {QStringLiteral("Riff"), QStringLiteral("Teich")}};
    TVeridanesList<RVeridane> shown;
    RVeridane old;
    old.VeridaneName = QStringLiteral("Alt");
    shown.Add(old);
    MainWindowOptions options;
    TDeviceReload reload([&](TVeridanesList<RVeridane> &list,
                             MainWindowOptions &o) { return database.read(list, o); },
                         [&](TVeridanesList<RVeridane> &list, MainWindowOptions &o) {
                             // `shown` is replaced only here. The read fills a different list, so
                             // a failed one cannot disturb what is shown.
                             shown = std::move(list);
                             options = o;
                         });
    // Set before the first reload so that the retries follow quickly enough for the test.
    reload.SetRetryInterval(std::chrono::milliseconds(20));
    QSignalSpy told(&reload, &TDeviceReload::DevicesUnreadable);
    QSignalSpy read(&reload, &TDeviceReload::DevicesRead);

    EXPECT_TRUE(reload.Reload(options).unreadable);
    EXPECT_EQ(names(shown), QStringList{QStringLiteral("Alt")});
    // Four reads are the direct one and at least three retries, yet only one announcement may have
    // been made.
    ASSERT_TRUE(QTest::qWaitFor([&] { return database.reads >= 4; }, 10000));
    EXPECT_EQ(told.size(), 1);
    EXPECT_EQ(read.size(), 0);
    EXPECT_EQ(names(shown), QStringList{QStringLiteral("Alt")});

    database.answers = true;
    ASSERT_TRUE(QTest::qWaitFor([&] { return read.size() == 1; }, 10000));
    EXPECT_EQ(names(shown), (QStringList{QStringLiteral("Riff"), QStringLiteral("Teich")}));
    EXPECT_EQ(options.EMail_Port, 25);
    EXPECT_FALSE(reload.RetryPending());

    // A later loss is news again.
    database.answers = false;
    // The success in between ended the first outage, so this failure is announced again and the
    // count rises to 2.
    reload.Reload(options);
    EXPECT_EQ(told.size(), 2);
    database.answers = true;
    ASSERT_TRUE(QTest::qWaitFor([&] { return read.size() == 2; }, 10000));
}
