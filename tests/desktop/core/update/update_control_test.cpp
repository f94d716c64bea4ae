/*
 * Checks how an update's control text is parsed and written, which file names it may list and how
 * versions compare. The parser returns either an UpdateControl or a ControlError, so the tests ask
 * which alternative they got before reading it. Malformed inputs are built around a valid pair of
 * script entries, so that each one breaks a single rule. No files are read or written here; every
 * input is a literal or built in memory.
 */
#include "desktop/core/update/file_digest.h"
#include "desktop/core/update/update_control.h"
#include "desktop/core/update/version_compare.h"

#include <gtest/gtest.h>

using namespace desktop::update;

namespace {

// 64 hex digits stand for the 32 bytes of a SHA-256; this one decodes to 32 times 0xaa. The parser
// checks its form and has no file to compare it with.
const QByteArray sha(64, 'a');

// Lines end in CRLF here and in LF in the malformed cases, so the parser has to accept both.
QByteArray validControl()
{
    return "Veridane-Update\r\n"
           "Version=1.4.0.27\r\n"
           "File=12,0000abcd," +
           sha +
           ",VeriDane\r\n"
           "File=3,ffffffff," +
           sha +
           ",Language/VeriDane_EN.qm\r\n"
           "File=5,00000001," +
           sha +
           ",UpdateSkript.sh\r\n"
           "File=89,00000002," +
           sha + ",UpdateSkript.sh.sig\r\n";
}

TEST(UpdateControl, ReadsVersionAndEveryFile)
{
    const auto parsed = parseUpdateControl(validControl());
    // The error text is fetched only on failure; std::get would throw if the result held an
    // UpdateControl.
    ASSERT_TRUE(std::holds_alternative<UpdateControl>(parsed))
        << qPrintable(std::get<ControlError>(parsed).text);
    const auto &control = std::get<UpdateControl>(parsed);
    EXPECT_EQ(control.version, "1.4.0.27");
    ASSERT_EQ(control.files.size(), 4u);
    EXPECT_EQ(control.files[0].name, "VeriDane");
    EXPECT_EQ(control.files[0].size, 12);
    // The CRC field is always eight hex digits, so 0000abcd reads as 0xabcd.
    EXPECT_EQ(control.files[0].crc32, 0xabcdu);
    EXPECT_EQ(control.files[0].sha256, QByteArray::fromHex(sha));
    EXPECT_EQ(control.files[1].name, "Language/VeriDane_EN.qm");
    EXPECT_EQ(control.files[1].crc32, 0xffffffffu);
    EXPECT_EQ(control.totalSize(), 12 + 3 + 5 + 89);
}

TEST(UpdateControl, WrittenFormReadsBack)
{
    // The name comes last in an entry, after three commas, so its own comma and space must survive
    // the round trip. The script and its signature are listed because the parser refuses a control
    // file without them.
    UpdateControl control{"2.0",
                          {updateFileEntry("a,b c", "x"), updateFileEntry(updateScriptName, "s"),
                           updateFileEntry(updateScriptSignatureName, "sig")}};
    const auto parsed = parseUpdateControl(formatUpdateControl(control));
    ASSERT_TRUE(std::holds_alternative<UpdateControl>(parsed));
    EXPECT_EQ(std::get<UpdateControl>(parsed).files, control.files);
}

TEST(UpdateControl, RefusesMalformedControlFiles)
{
    // Appended to the cases below so that they are not refused merely for lacking the script or
    // its signature. The two cases about exactly that leave it out.
    const QByteArray script = "File=5,00000001," + sha +
                              ",UpdateSkript.sh\n"
                              "File=5,00000001," +
                              sha + ",UpdateSkript.sh.sig\n";
    const struct
    {
        const char *what;
        QByteArray text;
    } cases[] = {
        {"empty", ""},
        {"no marker", "Version=1\n" + script},
        {"other marker", "Veridane-Updater\nVersion=1\n" + script},
        {"no version", "Veridane-Update\n" + script},
        {"two versions", "Veridane-Update\nVersion=1\nVersion=2\n" + script},
        {"version not numbers", "Veridane-Update\nVersion=1.x\n" + script},
        {"unknown key", "Veridane-Update\nVersion=1\nSkript=a\n" + script},
        {"no equals", "Veridane-Update\nVersion=1\nFile\n" + script},
        {"size not a number",
         "Veridane-Update\nVersion=1\nFile=1k,00000001," + sha + ",a\n" + script},
        {"negative size", "Veridane-Update\nVersion=1\nFile=-1,00000001," + sha + ",a\n" + script},
        {"short CRC", "Veridane-Update\nVersion=1\nFile=1,0001," + sha + ",a\n" + script},
        {"CRC not hex", "Veridane-Update\nVersion=1\nFile=1,0000000g," + sha + ",a\n" + script},
        {"short SHA", "Veridane-Update\nVersion=1\nFile=1,00000001,abcd,a\n" + script},
        {"missing name", "Veridane-Update\nVersion=1\nFile=1,00000001," + sha + "\n" + script},
        {"listed twice",
         "Veridane-Update\nVersion=1\n" + script + "File=5,00000001," + sha + ",UpdateSkript.sh\n"},
        {"no script",
         "Veridane-Update\nVersion=1\nFile=5,00000001," + sha + ",UpdateSkript.sh.sig\n"},
        {"no script signature",
         "Veridane-Update\nVersion=1\nFile=5,00000001," + sha + ",UpdateSkript.sh\n"},
        {"traversal",
         "Veridane-Update\nVersion=1\nFile=1,00000001," + sha + ",../../etc/passwd\n" + script},
        {"absolute",
         "Veridane-Update\nVersion=1\nFile=1,00000001," + sha + ",/etc/passwd\n" + script},
    };
    for (const auto &c : cases)
        EXPECT_TRUE(std::holds_alternative<ControlError>(parseUpdateControl(c.text))) << c.what;
}

TEST(UpdateControl, NamesStayBelowTheirFolder)
{
    // Dots are judged per path component: "..data" is an ordinary name, while ".." is refused
    // anywhere in the path. Backslashes and control characters are refused too, as are empty
    // components, which "Language//x" and "Language/" both have.
    const struct
    {
        const char *name;
        bool safe;
    } cases[] = {
        {"VeriDane", true},
        {"Language/VeriDane_EN.qm", true},
        {"a b,c.d", true},
        {"..data", true},
        {"", false},
        {"/etc/passwd", false},
        {"..", false},
        {".", false},
        {"../VeriDane", false},
        {"Language/../../VeriDane", false},
        {"Language/./x", false},
        {"Language//x", false},
        {"Language/", false},
        {"..\\VeriDane", false},
        {"a\nb", false},
        {"a\tb", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(isSafeUpdateName(QString::fromUtf8(c.name)), c.safe) << c.name;
    // 256 harmless characters: the length alone is the reason to refuse.
    EXPECT_FALSE(isSafeUpdateName(QString(256, u'x')));
}

TEST(VersionCompare, OffersOnlyNewerVersions)
{
    const struct
    {
        const char *offered;
        const char *installed;
        bool newer;
    } cases[] = {
        {"1.4.0.28", "1.4.0.27", true},
        {"1.4.0.27", "1.4.0.27", false},
        {"1.4.0.26", "1.4.0.27", false},
        {"1.10", "1.9.9.9", true},
        {"2", "1.99.99.99", true},
        {"1.4", "1.4.0.0", false},
        {"1.4.0.1", "1.4", true},
        {"x", "1.0", false},
        {"1.0", "", true},
        {"1..0", "0.1", false},
        // Nine digits per part at most, and only the ASCII digits.
        {"999999999", "1", true},
        {"1000000000", "1", false},
        {"2.\xD9\xA2", "1", false},
    };
    // The bytes D9 A2 are the UTF-8 form of an Arabic-Indic digit two, so the conversion must be
    // fromUtf8 for the parser to see a non-ASCII digit.
    for (const auto &c : cases)
        EXPECT_EQ(isNewerVersion(QString::fromUtf8(c.offered), QString::fromUtf8(c.installed)),
                  c.newer)
            << c.offered << " vs " << c.installed;
}

} // namespace
