// The service program against a controller that misbehaves on loopback TCP (a Python peer): one
// that takes no transfer command and goes on showing its display, and one that answers "DS" with
// history lines and never "END".

#include "device_service_fixture.h"

#include <QProcess>

namespace {

using device_e2e::DeviceService;

const QString finish = QStringLiteral("-1,FinishCommunication,;");

// tests/e2e/hung_controller.py in one of its modes.
class HungController
{
public:
    explicit HungController(const QString &mode)
    {
        process_.start(QStringLiteral("python3"),
                       {QStringLiteral(VERIDANE_SOURCE_DIR "/tests/e2e/hung_controller.py"), mode});
        QTest::qWaitFor(
            [&] {
                read();
                return port_ != 0;
            },
            10000);
    }

    ~HungController()
    {
        process_.kill();
        process_.waitForFinished(5000);
    }

    quint16 port() const { return port_; }

    // Commands the device got with this letter.
    qsizetype commands(char letter)
    {
        read();
        return lines_.count(QStringLiteral("CMD %1").arg(QLatin1Char(letter)));
    }

private:
    void read()
    {
        process_.waitForReadyRead(50);
        buffer_ += QString::fromUtf8(process_.readAllStandardOutput());
        while (buffer_.contains(QLatin1Char('\n'))) {
            const qsizetype end = buffer_.indexOf(QLatin1Char('\n'));
            const QString line = buffer_.left(end);
            buffer_.remove(0, end + 1);
            if (line.startsWith(QLatin1String("PORT ")))
                port_ = quint16(line.mid(5).toUInt());
            else
                lines_ << line;
        }
    }

    QProcess process_;
    QString buffer_;
    QStringList lines_;
    quint16 port_ = 0;
};

class HungDevice : public DeviceService
{
protected:
    // The service with the peer as its one controller, online with its queries answered.
    void startWith(HungController &peer, bool debugLines)
    {
        ASSERT_NE(peer.port(), 0);
        folder.addDevice(1, QStringLiteral("Riff"), 0, QStringLiteral("127.0.0.1"), peer.port());
        folder.setInput(1, 1, true, QStringLiteral("Temperatur"), QStringLiteral("\u00b0C"));
        service = std::make_unique<testing_support::ServiceProcess>(folder.path());
        service->setEnvironment(QStringLiteral("XDG_CONFIG_HOME"), userConfig.path());
        service->setDebugLines(debugLines);
        ASSERT_TRUE(service->start());
        const auto port = quint16(folder.settings().messageLinkPort);
        ASSERT_TRUE(service->waitForLine(QStringLiteral("Listening on port %1").arg(port), 35000))
            << service->output().toStdString();
        ASSERT_TRUE(client.connectTo(port));
        ASSERT_TRUE(waitFor("0,Update,Memory,25;", 20000)) << service->output().toStdString();
    }
};

TEST_F(HungDevice, DrAndDgTheDeviceNeverTakesEndAfterBoundedTriesAndFreeTheDevice)
{
    HungController peer(QStringLiteral("ignore"));
    ASSERT_NO_FATAL_FAILURE(startWith(peer, true));
    const QDateTime at = QDateTime::currentDateTime().addSecs(-60);
    folder.addSnapshot(1, at, QByteArray(12788, 'A'), QByteArray(238, 'C'));
    struct Case
    {
        QString request;
        char letter;
        QString failed;
    };
    const Case cases[] = {
        {QStringLiteral("1,DownloadConfig,;"), 'R',
         QStringLiteral("-1,ShowMessageError,Fehler beim Download! Veridane-ID: 1;")},
        {QStringLiteral("1,UploadConfig,%1;")
             .arg(at.toString(QStringLiteral("dd.MM.yyyy HH:mm:ss.zzz"))),
         'G', QStringLiteral("0,ShowMessageError,Fehler beim Upload! Veridane-ID: 1;")},
    };
    for (const Case &c : cases) {
        const qsizetype finished = count(finish);
        QElapsedTimer waited;
        waited.start();
        client.sendText(c.request);
        ASSERT_TRUE(waitFor(c.failed, 45000))
            << c.request.toStdString() << service->output().toStdString();
        EXPECT_LE(waited.elapsed(), 35000) << c.request.toStdString();
        EXPECT_TRUE(waitFor(finish)) << c.request.toStdString();
        EXPECT_EQ(count(finish), finished + 1) << c.request.toStdString();
        // The command went out again on the display, but not for ever.
        QTest::qWait(3000);
        const qsizetype tries = peer.commands(c.letter);
        EXPECT_GE(tries, 2) << c.request.toStdString();
        EXPECT_LE(tries, 10) << c.request.toStdString();
        QTest::qWait(3000);
        EXPECT_EQ(peer.commands(c.letter), tries) << c.request.toStdString();
    }
    // The device is free: the next request is taken, not refused.
    const qsizetype started = count("0,Update,Action,Konfig. empf.,7;");
    client.sendText(QStringLiteral("1,DownloadConfig,;"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return count("0,Update,Action,Konfig. empf.,7;") > started; },
                                10000));
    EXPECT_EQ(messages().filter(QStringLiteral("beschäftigt")).size(), 0);
}

// A device that answers "DS" and never sends "END": the download is cut off at what a
// controller can hold, ends with the error, stores nothing, and the service stays small while
// the device goes on printing.
TEST_F(HungDevice, AHistoryWithoutEndIsCutOffAndTheServiceStaysSmall)
{
    HungController peer(QStringLiteral("endless"));
    // Without debug lines: the stream would fill the test's memory.
    ASSERT_NO_FATAL_FAILURE(startWith(peer, false));
    const qint64 before = service->residentBytes().value_or(0);
    client.sendText(QStringLiteral("0,StartDownload,;"));
    ASSERT_TRUE(waitFor("0,Update,Action,Fehler,3;", 60000)) << service->output().toStdString();
    EXPECT_TRUE(waitFor("0,Update,DownloadFinished;"));
    EXPECT_TRUE(waitFor("-1,ShowMessageError,Fehler beim Download! Veridane-ID: 1;"));
    EXPECT_GE(peer.commands('S'), 1);
    // The flood goes on; the service does not grow with it.
    QTest::qWait(10000);
    const qint64 after = service->residentBytes().value_or(0);
    EXPECT_GT(after, 0);
    EXPECT_LT(after - before, qint64(200) * 1024 * 1024) << before << " -> " << after;
    EXPECT_FALSE(messages().contains("0,Update,Action,Fertig,6;"));
    EXPECT_FALSE(messages().contains("0,Update,Action,Extrahieren,4;"));
    EXPECT_EQ(folder.historyRowCount(1), 0);
    EXPECT_TRUE(service->hasLine(QStringLiteral("without END, download ended")));
}

} // namespace
