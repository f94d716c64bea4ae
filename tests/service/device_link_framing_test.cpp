// How received bytes become lines, through links in memory: the same bytes must give the same
// lines whether they came over a serial port or a TCP connection.

#include "fake_neighbours.h"
#include "link_objects.h"
#include "memory_link_transport.h"
#include "service/core/service_texts.h"
#include "service/device_configuration.h"
#include "service/device_links.h"
#include "service/service_mailing.h"
#include "service/service_options.h"

#include <QTest>
#include <gtest/gtest.h>

namespace {

using Transport = LinkTransport::Transport;

const char *transportName(Transport transport)
{
    return transport == Transport::Tcp ? "TCP" : "serial";
}

// Sets up devices on links in memory and records what DeviceLinks reports: whole lines go to lines
// with their device's position, the other recorded events to others as tagged text. Devices add up
// within a test, so results are looked up by position.
class DeviceLinkFramingTest : public ::testing::Test, protected FakeNeighbours
{
protected:
    // A device at the next position on a link in memory, opened; the link stays the test's to
    // play the device with.
    MemoryLinkTransport &addDevice(Transport transport, int type = 0)
    {
        // The count before adding is the index of the new entry. The list, the components and the
        // objects each get one entry below, which keeps the three in step.
        const int position = devices.list.Count();
        DeviceRow row;
        row.VERIDANE_ID = 10 + position;
        row.GERAETE_TYP = type;
        auto objects = linkObjects();
        objects->comNumber = transport == Transport::Serial ? 1 : 0;
        objects->host = QStringLiteral("memory");
        objects->port = 1;
        auto link = std::make_unique<MemoryLinkTransport>(transport);
        // Taken before the pointer is moved. Moving a unique_ptr leaves the link at its address,
        // so the reference holds for as long as the device's objects own the link.
        MemoryLinkTransport &end = *link;
        objects->link = std::move(link);
        devices.list.Add(
            deviceRecordFor(row, position, ServiceTexts::offline(), ServiceTexts::ok()));
        devices.components.Add(service::RVeridaneComponents{});
        devices.objects.push_back(std::move(objects));
        // Comes after all three entries exist, as the call is given only a position, and before
        // opening, so that no signal of the opening is missed.
        links.ConnectLinkSignals(position);
        links.OpenLink(position, QStringLiteral("%1"), QStringLiteral("%1"));
        // EXPECT rather than ASSERT, because a fatal assertion returns without a value and this
        // function must return a reference.
        EXPECT_TRUE(QTest::qWaitFor([&] { return end.isOpen(); }, 5000));
        return end;
    }

    QStringList linesOf(int position) const
    {
        QStringList out;
        for (const auto &[at, line] : lines)
            if (at == position)
                out << line;
        return out;
    }

    int overlongLines(int position) const
    {
        // The comma after the number keeps position 1 from also matching the entries of position
        // 10.
        return logged().filter(QStringLiteral("ID:%1, a line of").arg(position)).size();
    }

    // Text that waits for its line end sits in a different field for each transport.
    QString buffer(int position, Transport transport) const
    {
        const service::RVeridane &device = devices.list.At(position);
        return transport == Transport::Tcp ? device.AST : device.ComRecStr;
    }

    ServiceOptions options;
    ServiceMailing mails{options, devices.list, QString()};
    QList<std::pair<int, QString>> lines;
    QStringList others;
    // Stands after mails, lines and others because it is given the first and its callbacks fill
    // the other two; it is therefore destroyed before them.
    DeviceLinks links{
        devices,
        log,
        clientLink,
        mails,
        false,
        DeviceLinkEvents{
            [this](service::RVeridane &, int position, bool lineFlag, const QString &text) {
                if (lineFlag)
                    lines.append({position, text});
                else
                    others << QStringLiteral("piece %1").arg(text);
            },
            [this](int, service::RVeridane &d) { others << "ozoneTcp " + d.AST; },
            [this](int, service::RVeridane &d) { others << "ozoneSerial " + d.ComRecStr; },
            [this](int, service::RVeridane &d) { others << "chunks " + d.ComRecStr; }, [](int) {},
            [](int, int, bool, int) {
            }}};
};

} // namespace

TEST_F(DeviceLinkFramingTest, BothTransportsCutTheSameBytesIntoTheSameLines)
{
    const QByteArray overlong(20000, 'A');
    // Exactly at the limit, so it must come through whole, while the 20000 letters above are past
    // it.
    const QByteArray longest(LineFramer::lineLimit, 'B');
    struct Case
    {
        const char *name;
        QList<QByteArray> chunks;
        QStringList lines;
        // Log entries expected: one for each overlong line, however many chunks it spans.
        int overlong = 0;
        QString rest{}; // waiting in the receive buffer afterwards
    };
    // An overlong line is dropped up to its CR LF. In the case with "E3" those letters directly
    // follow the 20000, so they belong to the dropped line, and "E4" is the first line to come
    // through.
    const Case cases[] = {
        {"a line in two chunks", {"E1 (Te ) ", "20.0\r\n"}, {"E1 (Te ) 20.0"}},
        {"two lines and the start of a third", {"A\r\nB\r\nC"}, {"A", "B"}, 0, "C"},
        {"CR and LF in separate chunks", {"A\r", "\nB\r\n"}, {"A", "B"}},
        {"a lone CR or LF ends no line", {"A\rB\nC\r\n"}, {"A\rB\nC"}},
        {"an empty line", {"\r\n", "\r\n"}, {"", ""}},
        {"a line of the limit goes on", {longest + "\r\n"}, {QString::fromLatin1(longest)}},
        {"an overlong line in one chunk goes, the next line stays",
         {overlong + "E3\r\nE4\r\n"},
         {"E4"},
         1},
        {"an overlong line over several chunks goes to its end",
         {overlong.left(9000), overlong.left(9000), "tail", "\r\nE4\r\n"},
         {"E4"},
         1},
        {"the line end of an overlong line split between chunks",
         {overlong + "\r", "\nE4\r\nE5"},
         {"E4"},
         1,
         "E5"},
    };
    for (const Case &c : cases) {
        for (const Transport transport : {Transport::Serial, Transport::Tcp}) {
            SCOPED_TRACE(testing::Message() << c.name << ", " << transportName(transport));
            // A new device for every run, so neither unfinished text nor log entries of an earlier
            // case count here.
            MemoryLinkTransport &link = addDevice(transport);
            const int p = devices.list.Count() - 1;
            for (const QByteArray &chunk : c.chunks)
                link.deviceSends(chunk);
            // Checked without a turn of the event loop: the lines must be out by the time
            // deviceSends returns.
            EXPECT_EQ(linesOf(p), c.lines);
            EXPECT_EQ(overlongLines(p), c.overlong);
            EXPECT_EQ(buffer(p, transport), c.rest);
        }
    }
    EXPECT_TRUE(others.isEmpty()) << others.join('|').toStdString();
}

TEST_F(DeviceLinkFramingTest, ATcpLinkCutsAtTheMarkerItIsGivenAndASerialLinkAtItsOwn)
{
    // An upload waits for acknowledgements: over TCP the byte 6 ends a text; a serial link
    // hands the transfer's bytes on whole to the transfer's own chunking.
    for (const Transport transport : {Transport::Serial, Transport::Tcp}) {
        SCOPED_TRACE(transportName(transport));
        // Shared by both rounds, so it is emptied before the TCP round expects it to hold nothing.
        others.clear();
        MemoryLinkTransport &link = addDevice(transport);
        const int p = devices.list.Count() - 1;
        devices.list.Change(p).UploadConfig = true;
        links.SetEndOfLineMarker(p, EolSplitter::acknowledgement());
        link.deviceSends("\x06");
        link.deviceSends("AB\r\nCD\x06");
        if (transport == Transport::Tcp) {
            // The first byte 6 ends an empty text and the last one ends "AB\r\nCD"; the CR LF
            // between them is plain content here.
            EXPECT_EQ(linesOf(p), (QStringList{"", "AB\r\nCD"}));
            EXPECT_TRUE(others.isEmpty());
        } else {
            EXPECT_TRUE(linesOf(p).isEmpty());
            // The callback takes nothing out of ComRecStr, so the second entry repeats the first
            // byte 6. The literal is split because a hex escape would otherwise swallow the A and
            // B after it.
            EXPECT_EQ(others, (QStringList{"chunks \x06", "chunks \x06"
                                                          "AB\r\nCD\x06"}));
        }

        // Back in line mode the marker is CR LF again.
        devices.list.Change(p).UploadConfig = false;
        // The serial round leaves its transfer bytes in this buffer, where they would stand in
        // front of "E1".
        devices.list.Change(p).ComRecStr.clear();
        links.SetEndOfLineMarker(p, EolSplitter::crLf());
        link.deviceSends("E1\r\n");
        EXPECT_EQ(linesOf(p).last(), QStringLiteral("E1"));
    }
}

TEST_F(DeviceLinkFramingTest, AHistoryDownloadWithAFullQueueLeavesTheBytesWaiting)
{
    for (const Transport transport : {Transport::Serial, Transport::Tcp}) {
        SCOPED_TRACE(transportName(transport));
        MemoryLinkTransport &link = addDevice(transport);
        const int p = devices.list.Count() - 1;
        // With a bound of one line, the single "waiting" entry put in below already makes the
        // queue full.
        devices.Objects(p).steps.lineLimit = ReceivedLineLimit(1);
        devices.list.Change(p).Download = true;
        // The line pass has not taken the line before yet.
        QStringList &queue = devices.components.Change(p).ReceivedText;
        queue << QStringLiteral("waiting");
        link.deviceSends("L1\r\nL2\r\n");
        EXPECT_TRUE(linesOf(p).isEmpty());
        // The pass took the queue: what waited is read, later, from the event loop.
        devices.Objects(p).steps.lineLimit.clear(queue);
        // No further bytes arrive to prompt a read, so those held back need this call.
        links.ResumePendingReads();
        // The fixture's callback records lines without queueing them, so "L1" does not fill the
        // queue again and "L2" can follow despite the bound of one.
        EXPECT_TRUE(QTest::qWaitFor([&] { return linesOf(p).size() == 2; }, 5000));
        EXPECT_EQ(linesOf(p), (QStringList{"L1", "L2"}));
    }
}
