/*
 * Checks the exchange file, its names and the mail arguments without a database. The tests write
 * one known row as XML, change at most a small part of that text and read it back for another
 * device at a fixed time. Reading gives either a row or an error text. A row with unexpected sizes
 * is still imported, but with a status that bars its upload.
 */
#include "desktop/settings_editor/core/editor_rules.h"
#include "desktop/settings_editor/core/snapshot_exchange.h"
#include "desktop/settings_editor/core/snapshot_mail.h"

#include <gtest/gtest.h>

namespace {

using namespace settings_editor;

// Device and time differ from those given to the import, so a test can see which values come from
// the file. The characters at the end of the firmware must be escaped in XML and come back
// unchanged.
SnapshotRow exported()
{
    SnapshotRow row;
    row.veridaneId = 9;
    row.gespeichertAm = QDateTime(QDate(2025, 2, 3), QTime(14, 5, 6, 7));
    row.firmware = QStringLiteral("veridaneI V27 DE <&>");
    row.fwTyp = 2;
    row.fwVersion = 27;
    // Both data fields are hex text with two characters per byte: 12788 characters are 6394 bytes
    // and 238 are 119 bytes. Import and upload accept these lengths for this firmware.
    row.controlData = QByteArray(12788, 'A');
    row.socketData = QByteArray(238, '7');
    row.bemerkungen = QStringLiteral("Download vom Gerät");
    row.status = 0;
    return row;
}

// Passed in as the time of import, so no result depends on the clock.
const QDateTime now(QDate(2025, 3, 1), QTime(8, 0));

// Replaces the text between the first opening and closing tag of the named element. The name must
// be one that the export writes, and the value goes in without escaping, so it must not contain
// markup characters.
QByteArray withField(const char *name, const QString &value)
{
    QByteArray xml = WriteExchangeXml(exported());
    const QByteArray open = QByteArray("<") + name + ">";
    const qsizetype start = xml.indexOf(open) + open.size();
    const qsizetype end = xml.indexOf(QByteArray("</") + name + ">");
    return xml.replace(start, end - start, value.toUtf8());
}

// Device, time, remark and status are set by the import; the other fields come from the file.
// Status 2 does not bar the upload.
TEST(SnapshotExchange, ExportThenImportGivesTheSameRowForTheChosenDevice)
{
    const ImportResult result = ReadExchangeXml(WriteExchangeXml(exported()), 4, now);
    ASSERT_TRUE(result.row) << result.error.toStdString();
    SnapshotRow expected = exported();
    expected.veridaneId = 4;
    expected.gespeichertAm = now;
    expected.bemerkungen = QStringLiteral("Dateiimportiert");
    expected.status = 2;
    EXPECT_EQ(*result.row, expected);
    EXPECT_FALSE(UploadRefusal(*result.row));
}

TEST(SnapshotExchange, OnlyTheFirstRecordIsImported)
{
    QByteArray xml = WriteExchangeXml(exported());
    QByteArray second = withField("FIRMWARE", QStringLiteral("zweiter"));
    const qsizetype start = second.indexOf("<Datensatz>");
    // 12 is the length of the closing tag, so the cut includes it and the inserted record is
    // complete.
    const qsizetype end = second.indexOf("</Datensatz>") + 12;
    xml.insert(xml.indexOf("</Veridanekonfiguration>"), second.mid(start, end - start));
    const ImportResult result = ReadExchangeXml(xml, 4, now);
    ASSERT_TRUE(result.row);
    EXPECT_EQ(result.row->firmware, exported().firmware);
}

TEST(SnapshotExchange, KnownLayoutWithOtherSizesIsKeptAsBadSizeAndCannotBeUploaded)
{
    // Two characters less than 12788 is one byte short but still an even number of hex digits. The
    // text is therefore valid and the row is kept, with status 100.
    const ImportResult result =
        ReadExchangeXml(withField("CONTROL_DATA", QString(12786, QLatin1Char('B'))), 4, now);
    ASSERT_TRUE(result.row);
    EXPECT_EQ(result.row->status.toInt(), 100);
    EXPECT_TRUE(UploadRefusal(*result.row));
}

struct Tampered
{
    const char *name;
    QByteArray content;
};

TEST(SnapshotExchange, TamperedFilesAreRefused)
{
    QByteArray withoutSocket = WriteExchangeXml(exported());
    // Removes the element with both tags; 14 is the length of the closing tag. The rest stays well
    // formed, so only the missing field can be the reason for the refusal.
    withoutSocket.remove(withoutSocket.indexOf("<SOCKET_DATA>"),
                         withoutSocket.indexOf("</SOCKET_DATA>") + 14 -
                             withoutSocket.indexOf("<SOCKET_DATA>"));
    QByteArray dtd = WriteExchangeXml(exported());
    // The entities are declared but not used, and the record itself is unchanged, so the file is
    // refused for the declaration alone.
    dtd.insert(dtd.indexOf("<Veridanekonfiguration"),
               "<!DOCTYPE x [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;\">]>\n");
    // Each field case breaks one rule. "0G" has an even length but a character that is not hex,
    // and "123" is all hex but of odd length. The last remark alone fills 1024 * 1024 bytes, so
    // the tags around it push the file over the limit.
    const Tampered cases[] = {
        {"FwTypNotNumber", withField("FW_TYP", QStringLiteral("zwei"))},
        {"FwVersionTooBig", withField("FW_VERSION", QStringLiteral("70000"))},
        {"FirmwareTooLong", withField("FIRMWARE", QString(31, QLatin1Char('x')))},
        {"ControlNotHex", withField("CONTROL_DATA", QStringLiteral("0G"))},
        {"SocketOddLength", withField("SOCKET_DATA", QStringLiteral("123"))},
        {"MissingField", withoutSocket},
        {"Dtd", dtd},
        {"NotXml", QByteArray("CONTROL_DATA=00")},
        {"Empty", QByteArray()},
        {"OverOneMegabyte", withField("BEMERKUNGEN", QString(1024 * 1024, QLatin1Char('x')))},
    };
    for (const Tampered &c : cases) {
        const ImportResult result = ReadExchangeXml(c.content, 4, now);
        EXPECT_FALSE(result.row) << c.name;
        EXPECT_FALSE(result.error.isEmpty()) << c.name;
    }
}

TEST(SnapshotExchange, FileNames)
{
    EXPECT_EQ(ExportFileName(QDateTime(QDate(2025, 2, 3), QTime(14, 5))),
              QStringLiteral("Veridanekonfig_20250203_1405.xml"));
    // Slashes and the colon are removed while dots and blanks stay, so "V27/../x:DE" becomes
    // "V27..xDE" and no folder separator is left in the name.
    EXPECT_EQ(MailFileName(QStringLiteral("veridaneI V27/../x:DE")),
              QStringLiteral("Konfiguration-veridaneI V27..xDE.xml"));
}

TEST(SnapshotMail, XdgEmailArgumentsAreAList)
{
    // The path contains a blank and still arrives as one argument, without quoting. The recipient
    // comes last.
    const QStringList arguments =
        XdgEmailArguments(QStringLiteral("service@example.org"), MailSubject("1.4.0 Build 144"),
                          MailBody(), QStringLiteral("/tmp/a b/Konfiguration-x.xml"));
    EXPECT_EQ(arguments, QStringList({"--utf8", "--subject", "Vyk-Veridane-Visual V1.4.0 Build 144",
                                      "--body", "Im Anhang die Konfigurationsdatei", "--attach",
                                      "/tmp/a b/Konfiguration-x.xml", "service@example.org"}));
    // No service mailbox set: the user names the recipient in the mail program.
    EXPECT_EQ(XdgEmailArguments(QString(), MailSubject("1.4.0 Build 144"), MailBody(),
                                QStringLiteral("/tmp/k.xml"))
                  .last(),
              QStringLiteral("/tmp/k.xml"));
}

} // namespace
