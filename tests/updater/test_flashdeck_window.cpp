// The updater's window against the simulated boot loader on a socat pseudo-terminal pair.
#include "flashdeck_window_fixture.h"
#include "updater/intel_hex_writer.h"

#include <QCoreApplication>
#include <QLabel>
#include <QSerialPort>
#include <QTimer>

namespace {

// An image of 0xFF but for its first sent byte, chosen so that the sum over the sent part is
// `sum` (62592 * 0xFF is 0x80 mod 256).
QByteArray imageWithSum(char sum)
{
    QByteArray image(0x10000, char(0xFF));
    image[firstSent] = char(quint8(sum) + 0x7F);
    return image;
}

// The sum is the letter "A": a loader that answers "a" differs from it in one bit only.
QByteArray imageWithSumA()
{
    return imageWithSum('A');
}

// A controller that runs its program instead of its boot loader: it prints a display line every
// 50 ms and takes no notice of what it is sent.
class ChattyController
{
public:
    explicit ChattyController(const QString &path)
    {
        m_port.setPortName(path);
        m_port.setBaudRate(QSerialPort::Baud9600);
        m_open = m_port.open(QIODevice::ReadWrite);
        QObject::connect(&m_port, &QSerialPort::readyRead, [this] { m_port.readAll(); });
        QObject::connect(&m_display, &QTimer::timeout,
                         [this] { m_port.write("E1 Status OK, Kanal 1: 7.02 pH\r\n"); });
        m_display.start(50);
    }

    bool isOpen() const { return m_open; }

private:
    QSerialPort m_port;
    QTimer m_display;
    bool m_open = false;
};

TEST_F(FlashdeckWindow, WritesTheImageAndChecksTheSum)
{
    startLoader();
    makeWindow();
    const QByteArray image = patternImage();
    const QByteArray sent = image.mid(firstSent, endSent - firstSent);
    update(writeHexFile(firmwareFile(image)));

    quint8 sum = 0;
    for (char b : sent)
        sum += quint8(b);
    const QStringList expected = QStringList{"Verbindungsaufnahme", "Verbindung mit Veridane"} +
                                 sectorLines(5, 492) +
                                 QStringList{QString::number(sum), "Prüfsumme OK"};
    EXPECT_EQ(log(), expected);
    EXPECT_EQ(m_window->findChild<QLabel *>("lblFileName")->text(), "fw.hex");

    EXPECT_EQ(loaderImageOnceItHas(sent.size()), sent);
    const QByteArray raw = m_loader->raw();
    ASSERT_GE(raw.size(), 3);
    EXPECT_EQ(raw.left(2), "US");
    EXPECT_EQ(raw.right(sent.size() + 1), "O" + sent);
}

// All 0xFF: the sum is 62592 * 255 mod 256 = 128.
TEST_F(FlashdeckWindow, AcceptsLowerCaseAnswers)
{
    startLoader({"--lower-case"});
    makeWindow();
    update(writeHexFile(erasedFile()));
    const QStringList lines = log();
    ASSERT_EQ(lines.size(), 2 + 488 + 2);
    EXPECT_EQ(lines[1], "Verbindung mit Veridane");
    EXPECT_EQ(lines[lines.size() - 2], "128");
    EXPECT_EQ(lines.last(), "Prüfsumme OK");
    EXPECT_EQ(loaderImageOnceItHas(endSent - firstSent),
              QByteArray(endSent - firstSent, char(0xFF)));
}

TEST_F(FlashdeckWindow, StopsAtAMissingAcknowledgement)
{
    startLoader({"--missing-ack", "3"});
    makeWindow();
    update(writeHexFile(firmwareFile(patternImage())));
    EXPECT_EQ(log(), (QStringList{"Verbindungsaufnahme", "Verbindung mit Veridane", "Sektor 005 OK",
                                  "Sektor 006 OK", "Sektor 007 FEHLER"}));
    runFor(200);
    EXPECT_EQ(m_loader->image(), patternImage().mid(firstSent, 3 * 128));
}

struct SumCase
{
    const char *name;
    QStringList loaderSwitches;
};

class FlashdeckSum : public FlashdeckWindow, public testing::WithParamInterface<SumCase>
{};

TEST_P(FlashdeckSum, WrongOrMissingSumFails)
{
    startLoader(GetParam().loaderSwitches);
    makeWindow();
    update(writeHexFile(firmwareFile(imageWithSumA())));
    const QStringList lines = log();
    ASSERT_GE(lines.size(), 2);
    EXPECT_EQ(lines[lines.size() - 2], QString::number('A'));
    EXPECT_EQ(lines.last(), "Prüfsumme Fehler");
}

// WrongThenText: the program that starts after the loader prints a line holding the right
// letter; only the byte right after the image is the sum.
INSTANTIATE_TEST_SUITE_P(
    Loader, FlashdeckSum,
    testing::Values(SumCase{"OneBitOff", {"--wrong-sum"}}, SumCase{"Missing", {"--no-sum"}},
                    SumCase{"WrongThenText",
                            {"--wrong-sum", "--after-sum", "Anlage startet, Version A\r\n"}}),
    [](const auto &info) { return std::string(info.param.name); });

// Its display lines hold "OK" and "K" and the file's sum, yet none of them is a loader's answer.
TEST_F(FlashdeckWindow, ControllerThatRunsItsProgramIsNoLoader)
{
    ChattyController controller(m_line->deviceEnd());
    ASSERT_TRUE(controller.isOpen());
    TransferTimings timings;
    timings.tick = std::chrono::milliseconds(2);
    makeWindow(timings);
    update(writeHexFile(firmwareFile(imageWithSum('K'))));
    EXPECT_EQ(log(), (QStringList{"Verbindungsaufnahme", "TimeOut, keine Verbindung"}));
}

// With a short tick, so that the 1000 tries take seconds instead of a minute.
TEST_F(FlashdeckWindow, SilentLoaderGetsExactly1000Greetings)
{
    startLoader({"--silent"});
    TransferTimings timings;
    timings.tick = std::chrono::milliseconds(2);
    makeWindow(timings);
    update(writeHexFile(erasedFile()));
    EXPECT_EQ(log(), (QStringList{"Verbindungsaufnahme", "TimeOut, keine Verbindung"}));
    EXPECT_TRUE(runUntil([this] { return m_loader->raw().size() >= 2000; }, 5000));
    runFor(200);
    EXPECT_EQ(m_loader->raw(), QByteArray("US").repeated(1000));
}

TEST_F(FlashdeckWindow, RefusesABadFileAndSendsNothing)
{
    startLoader();
    makeWindow();
    const QByteArray good = intelHexRecord(0, 0x0200, QByteArray(16, 'x'));
    m_hexFile = writeHexFile(good + "\r\n" + good.left(good.size() - 2) + "00\r\n:00000001FF\r\n");
    button()->click();
    ASSERT_TRUE(errorBox());
    EXPECT_EQ(errorBox()->text(), "fw.hex, Zeile 2: Prüfsumme falsch");
    EXPECT_TRUE(button()->isEnabled());
    EXPECT_EQ(log(), QStringList{""});
    EXPECT_EQ(m_portPrompts, 0);
    runFor(200);
    EXPECT_TRUE(m_loader->raw().isEmpty());
}

// Files that are not a whole firmware for this loader: each is refused before the port is
// touched, and the loader never sees a byte; a good file afterwards still arrives byte-exact.
TEST_F(FlashdeckWindow, RefusesFilesThatAreNotAWholeFirmwareAndSendsNothing)
{
    startLoader();
    makeWindow();
    const QByteArray image = patternImage();
    const QByteArray whole = firmwareFile(image);
    const QByteArray cut = whole.left(whole.indexOf('\n', whole.size() / 2) + 1);
    const QByteArray withBootArea = intelHexFile(image, 0, 0xF700);
    const int dataLines = (endSent - firstSent) / 16;
    const QByteArray conflicting = whole.left(whole.lastIndexOf(':')) +
                                   intelHexRecord(0, firstSent, "\x01") + "\r\n:00000001FF\r\n";
    const struct
    {
        const char *file;
        QByteArray text;
        QString error;
    } badFiles[] = {
        {"cut.hex", cut, "cut.hex: Endedatensatz fehlt, die Datei ist unvollständig"},
        {"empty.hex", "", "empty.hex: keine Daten"},
        {"end-only.hex", ":00000001FF\r\n", "end-only.hex: keine Daten"},
        {"boot-area.hex", withBootArea,
         "boot-area.hex, Zeile 1: Adresse außerhalb des Programmspeichers (0200..F67F)"},
        {"conflict.hex", conflicting,
         QStringLiteral("conflict.hex, Zeile %1: Adresse 0200 hat schon in Zeile 1 einen "
                        "anderen Wert")
             .arg(dataLines + 1)},
    };
    for (const auto &bad : badFiles) {
        SCOPED_TRACE(bad.file);
        m_hexFile = writeHexFile(bad.text, bad.file);
        button()->click();
        ASSERT_TRUE(errorBox());
        EXPECT_EQ(errorBox()->text(), bad.error);
        EXPECT_TRUE(button()->isEnabled());
        EXPECT_EQ(log(), QStringList{""});
        errorBox()->accept(); // deletes itself on close
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ASSERT_EQ(errorBox(), nullptr);
    }
    EXPECT_EQ(m_portPrompts, 0);
    runFor(200);
    EXPECT_TRUE(m_loader->raw().isEmpty());

    update(writeHexFile(whole, "good.hex"));
    EXPECT_EQ(log().last(), "Prüfsumme OK");
    const QByteArray sent = image.mid(firstSent, endSent - firstSent);
    EXPECT_EQ(loaderImageOnceItHas(sent.size()), sent);
}

// The port stays open; the second file is sent whole, not mixed with the first.
TEST_F(FlashdeckWindow, SecondUpdateReusesThePort)
{
    startLoader();
    makeWindow();
    update(writeHexFile(firmwareFile(patternImage()), "first.hex"));
    EXPECT_EQ(log().last(), "Prüfsumme OK");

    QByteArray second(0x10000, char(0xFF));
    second.replace(0x0400, 4, "\x01\x02\x03\x04");
    update(writeHexFile(intelHexFile(second, 0x0400, 0x0404), "second.hex"));
    EXPECT_EQ(log().last(), "Prüfsumme OK");
    EXPECT_EQ(log().first(), "Verbindungsaufnahme");
    EXPECT_EQ(m_portPrompts, 1);
    EXPECT_EQ(m_window->findChild<QLabel *>("lblFileName")->text(), "second.hex");
    const QByteArray sent = second.mid(firstSent, endSent - firstSent);
    EXPECT_EQ(loaderImageOnceItHas(2 * sent.size()).right(sent.size()), sent);
}

struct PullCase
{
    const char *name;
    QStringList loaderSwitches;
    const char *pulledAfter; // the log line that must be there first; null: at once
};

class FlashdeckPulledCable : public FlashdeckWindow, public testing::WithParamInterface<PullCase>
{};

// The box and the log say in the program's words that the update stopped and the controller is
// not updated, not the system's error text alone.
TEST_P(FlashdeckPulledCable, SaysTheUpdateStopped)
{
    startLoader(GetParam().loaderSwitches);
    makeWindow();
    m_hexFile = writeHexFile(erasedFile());
    button()->click();
    ASSERT_FALSE(button()->isEnabled());
    if (const char *line = GetParam().pulledAfter) {
        ASSERT_TRUE(runUntil([&] { return log().contains(line); }, 30000));
    }
    m_line->pull();
    EXPECT_TRUE(runUntil([this] { return button()->isEnabled(); }, 10000));
    ASSERT_TRUE(errorBox());
    EXPECT_TRUE(errorBox()->text().startsWith("Die Verbindung über "))
        << errorBox()->text().toStdString();
    EXPECT_TRUE(errorBox()->text().endsWith(
        " ist unterbrochen. Das Update wurde abgebrochen, der Controller ist nicht aktualisiert."))
        << errorBox()->text().toStdString();
    EXPECT_EQ(log().last(), "Verbindung unterbrochen: Update abgebrochen, der Controller ist "
                            "nicht aktualisiert");
    runFor(200);
    EXPECT_EQ(log().filter("unterbrochen").size(), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Line, FlashdeckPulledCable,
    testing::Values(PullCase{"DuringTheGreeting", {"--silent"}, nullptr},
                    PullCase{"DuringTheImage", {"--answer-delay", "20"}, "Sektor 010 OK"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(FlashdeckWindow, PortThatCannotBeOpenedShowsAnError)
{
    makeWindow();
    m_line->pull();
    m_hexFile = writeHexFile(erasedFile());
    button()->click();
    ASSERT_TRUE(errorBox());
    EXPECT_TRUE(errorBox()->text().startsWith(m_line->programEnd()));
    EXPECT_TRUE(button()->isEnabled());
}

} // namespace
