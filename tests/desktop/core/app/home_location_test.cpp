/*
 * Checks how the program tells from the mount table whether its folder lies on this machine or on
 * a server. parseMountInfo turns the table's text into entries, and homeLocation finds the one
 * that holds the folder. On a network file system it names the server and denies the master role.
 */
#include "case_name.h"
#include "desktop/core/app/home_location.h"

#include <gtest/gtest.h>

namespace {

// A fixed table in the form of Linux's mountinfo keeps the result independent of the test machine.
// The mount point is the fifth field; type and source follow the lone dash, before which an
// optional field such as "shared:1" may stand or be missing.
const QByteArray mountInfo =
    "22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
    "30 22 0:26 / /mnt/srv rw shared:9 - cifs //srv/programme rw,vers=3.0\n"
    "31 22 0:27 / /mnt/nas rw - nfs4 nas.local:/export/veridane rw\n"
    "32 22 0:28 / /mnt/my\\040share rw - nfs [fe80::1]:/x rw\n"
    "33 22 0:29 / /mnt/ssh rw - fuse.sshfs wart@pumpe:/home/wart rw\n"
    "34 30 0:30 / /mnt/srv/local rw - tmpfs tmpfs rw\n"
    "broken line\n";

struct LocationCase
{
    QString folder;
    bool master;
    QString server;
};

class HomeLocationTest : public ::testing::TestWithParam<LocationCase>
{};

TEST_P(HomeLocationTest, MasterOnlyOnALocalFileSystem)
{
    const desktop::HomeLocation location =
        desktop::homeLocation(GetParam().folder, desktop::parseMountInfo(mountInfo));
    EXPECT_EQ(location.isVeridaneMaster, GetParam().master);
    EXPECT_EQ(location.serverName, GetParam().server);
}

// The innermost mount decides, so /mnt/srv/local/v belongs to the tmpfs and not to the share above
// it. Whole path parts are compared, so /mnt/srvx is not below /mnt/srv. The server is cut out of
// the source: "[fe80::1]:/x" loses its brackets and "wart@pumpe:/home/wart" its user.
INSTANTIATE_TEST_SUITE_P(Cases, HomeLocationTest,
                         ::testing::Values(LocationCase{"/opt/veridane", true, ""},
                                           LocationCase{"/mnt/srv/veridane", false, "srv"},
                                           LocationCase{"/mnt/srv", false, "srv"},
                                           LocationCase{"/mnt/srvx/veridane", true, ""},
                                           LocationCase{"/mnt/srv/local/v", true, ""},
                                           LocationCase{"/mnt/nas/bin", false, "nas.local"},
                                           LocationCase{"/mnt/my share/v", false, "fe80::1"},
                                           LocationCase{"/mnt/ssh/v", false, "pumpe"}),
                         [](const auto &info) { return caseName(info.param.folder); });

TEST(MountInfoTest, BrokenLinesAreSkippedAndEscapesUndone)
{
    const QList<desktop::MountEntry> entries = desktop::parseMountInfo(mountInfo);
    // The table has seven lines; the last one lacks the needed fields and is dropped.
    ASSERT_EQ(entries.size(), 6);
    // A space in a path is written as \040 in the table, because spaces separate the fields. It
    // may be undone only after the line has been split.
    EXPECT_EQ(entries[3].mountPoint, QStringLiteral("/mnt/my share"));
    EXPECT_EQ(entries[1].fsType, QStringLiteral("cifs"));
    EXPECT_EQ(entries[1].source, QStringLiteral("//srv/programme"));
}

TEST(MountInfoTest, TheTestFolderIsLocal)
{
    // No table is passed, so the machine's own mounts decide, and /tmp has to be on a local file
    // system there.
    EXPECT_TRUE(desktop::homeLocation(QStringLiteral("/tmp")).isVeridaneMaster);
}

} // namespace
