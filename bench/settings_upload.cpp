// The upload of a V27I settings snapshot: VeriDane_Service against the controller simulator
// (in a thread of this process) over loopback TCP and over a socat pseudo-terminal pair, with
// the real Firebird database. The simulator holds back every acknowledgement by a fixed time:
// 1 ms on TCP (an added network latency) and 2 ms on the serial line (about one character each
// way at 9600 baud). The floor is characters x that time; the report gives the upload time from
// the byte 0 to the checksum verdict and its ratio to the floor (goal: at most 1.1), and each
// link without a delay, for the time per character that both ends add.
// Not run by ctest. Needs VERIDANE_TEST_INI and VERIDANE_BIN_DIR.
//
//   bench_settings_upload [tcp] [pty]     (both when none is named)

#include "msg_test_client.h"
#include "platform/firebird/transaction.h"
#include "program_folder_fixture.h"
#include "serial_line_pair.h"
#include "service_process.h"
#include "tools/sim/controller/controller_simulator.h"
#include "tools/sim/controller/serial_device_link.h"
#include "tools/sim/controller/tcp_device_link.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThread>
#include <chrono>
#include <cstdio>
#include <functional>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

bool serveUntil(const std::function<bool()> &condition, std::chrono::milliseconds limit)
{
    const auto deadline = Clock::now() + limit;
    while (!condition()) {
        if (Clock::now() > deadline)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    return true;
}

// The controller plays in a thread of its own that sleeps in its event loop, so that it answers
// when its delay is over, not when the bench's polling loop next looks.
class DeviceThread
{
public:
    DeviceThread(const QString &serialPath, int delayMs)
    {
        thread_.start();
        context_.moveToThread(&thread_);
        run([&] {
            std::unique_ptr<DeviceLink> link;
            if (serialPath.isEmpty())
                link = std::make_unique<TcpDeviceLink>(0);
            else
                link = std::make_unique<SerialDeviceLink>(serialPath);
            sim_ = std::make_unique<ControllerSimulator>(ControllerState{}, std::move(link));
            QString error;
            started_ = sim_->start(&error);
            sim_->settings().answerDelayMs = delayMs;
            image_ = sim_->settings().image();
            sockets_ = sim_->settings().sockets();
            port_ = quint16(sim_->link().address().section('=', 1).toUInt());
        });
    }
    ~DeviceThread()
    {
        run([&] { sim_.reset(); });
        thread_.quit();
        thread_.wait();
    }
    DeviceThread(const DeviceThread &) = delete;
    DeviceThread &operator=(const DeviceThread &) = delete;

    bool started() const { return started_; }
    QByteArray image() const { return image_; }
    QByteArray sockets() const { return sockets_; }
    quint16 port() const { return port_; }
    // Seconds the device really held its answers back, all together.
    double answersHeld()
    {
        std::chrono::nanoseconds held{0};
        run([&] { held = sim_->settings().answersHeld; });
        return std::chrono::duration<double>(held).count();
    }
    bool receivedAny()
    {
        bool any = false;
        run([&] { any = !sim_->settings().received().isEmpty(); });
        return any;
    }

private:
    void run(const std::function<void()> &work)
    {
        QMetaObject::invokeMethod(&context_, work, Qt::BlockingQueuedConnection);
    }

    QThread thread_;
    QObject context_;
    std::unique_ptr<ControllerSimulator> sim_;
    bool started_ = false;
    QByteArray image_;
    QByteArray sockets_;
    quint16 port_ = 0;
};

struct Upload
{
    double seconds = -1; // from the byte 0 to the verdict; negative: the upload failed
    double held = 0;     // of which the device held its answers back
};

Upload uploadOnce(bool serial, int delayMs)
{
    testing_support::ProgramFolderFixture folder;
    QTemporaryDir userConfig;
    std::unique_ptr<SerialLinePair> line;
    if (serial) {
        line = std::make_unique<SerialLinePair>(folder.path());
        if (!line->isReady())
            return {};
        folder.settings().serialPortPattern = folder.filePath(QStringLiteral("COM%n"));
        folder.saveSettings();
    }
    DeviceThread sim(serial ? line->deviceEnd() : QString(), delayMs);
    if (!sim.started())
        return {};
    const quint16 port = serial ? 0 : sim.port();
    folder.addDevice(1, QStringLiteral("Riff"), serial ? 3 : 0,
                     serial ? QString() : QStringLiteral("127.0.0.1"), port);
    const QDateTime at = QDateTime::currentDateTime().addSecs(-60);
    {
        fb::Transaction tr = folder.database().begin();
        tr.execute(
            QStringLiteral("INSERT INTO GERAETE_EINSTELLUNGEN (VERIDANE_ID, GESPEICHERT_AM, "
                           "FIRMWARE, FW_TYP, FW_VERSION, CONTROL_DATA, SOCKET_DATA, STATUS) "
                           "VALUES (1, ?, 'x', 2, 28, ?, ?, 1)"),
            {at, sim.image().toHex().toUpper(), sim.sockets().toHex().toUpper()});
        tr.commit();
    }
    testing_support::ServiceProcess service(folder.path());
    service.setEnvironment(QStringLiteral("XDG_CONFIG_HOME"), userConfig.path());
    service.discardOutput();
    MsgTestClient client;
    client.setAnswerKeepAlives(true);
    if (!service.start() ||
        !serveUntil([&] { return client.connectTo(quint16(folder.settings().messageLinkPort)); },
                    std::chrono::seconds(30)) ||
        !serveUntil([&] { return client.joinedTexts().contains("0,Update,Memory,"); },
                    std::chrono::seconds(30)))
        return {};
    client.sendText(QStringLiteral("1,UploadConfig,%1;")
                        .arg(at.toString(QStringLiteral("dd.MM.yyyy HH:mm:ss.zzz"))));
    if (!serveUntil([&] { return sim.receivedAny(); }, std::chrono::seconds(30)))
        return {};
    const auto start = Clock::now();
    if (!serveUntil([&] { return client.joinedTexts().contains("Checksumme"); },
                    std::chrono::seconds(300)))
        return {};
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    service.stop();
    if (!client.joinedTexts().contains("Checksumme ist gültig"))
        return {};
    return {seconds, sim.answersHeld()};
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList links = app.arguments().mid(1);
    constexpr int characters = 1 + 13030;
    for (const auto &[serial, delayMs] :
         {std::pair{false, 0}, std::pair{false, 1}, std::pair{true, 0}, std::pair{true, 2}}) {
        if (!links.isEmpty() && !links.contains(QLatin1String(serial ? "pty" : "tcp")))
            continue;
        const double floor = characters * delayMs / 1e3;
        const Upload upload = uploadOnce(serial, delayMs);
        const char *name = serial ? "pty" : "tcp";
        if (upload.seconds < 0) {
            std::printf("  %s: upload failed\n", name);
        } else if (delayMs == 0) {
            std::printf("  %s: %.2f s without a delay: %.0f us per character\n", name,
                        upload.seconds, upload.seconds * 1e6 / characters);
        } else {
            std::printf("  %s: %.2f s for %d characters at %d ms each, floor %.2f s, ratio %.3f\n",
                        name, upload.seconds, characters, delayMs, floor, upload.seconds / floor);
            // A loaded computer wakes the device late: what it really held back is the floor
            // the program can reach there; the rest is the program's and the link's.
            std::printf("  %s: the device held its answers %.2f s (%.0f us per character); the "
                        "rest: %.0f us per character, ratio to the held time %.3f\n",
                        name, upload.held, upload.held * 1e6 / characters,
                        (upload.seconds - upload.held) * 1e6 / characters,
                        upload.seconds / upload.held);
        }
    }
    return 0;
}
