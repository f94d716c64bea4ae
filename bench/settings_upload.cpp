// The upload of a V27I settings snapshot: VeriDane_Service against the controller simulator
// (in a thread of this process) with the real Firebird database, over two links:
// - tcp: loopback TCP; the simulator holds back every acknowledgement by 1 ms (an added
//   network latency). Floor: characters x 1 ms.
// - pty: a pseudo-terminal pair the bench opens itself; the program opens the slave as its
//   port, the simulator sits on the master behind a pacer that lets each byte take one
//   character time of a 9600 baud line (10 bits: 1.042 ms) in each direction. One round trip
//   is a character to the device and its acknowledgement back, so the floor is characters x
//   (2 x 1.042 ms + the device's answer time), that answer time taken as zero.
// The report gives the upload time from the byte 0 to the checksum verdict, its ratio to the
// floor (goal: at most 1.1) and to what the bench really held back (a loaded computer wakes
// late), and each link without a delay, for the time per character that both ends add.
// "socat" runs the older pty case over a socat pair (2 ms hold per acknowledgement) as well.
// Not run by ctest. Needs VERIDANE_TEST_INI and VERIDANE_BIN_DIR.
//
//   bench_settings_upload [tcp] [pty] [socat]     (tcp and pty when none is named)

#include "msg_test_client.h"
#include "paced_pty_link.h"
#include "platform/firebird/transaction.h"
#include "program_folder_fixture.h"
#include "serial_line_pair.h"
#include "service_process.h"
#include "tools/sim/controller/controller_simulator.h"
#include "tools/sim/controller/serial_device_link.h"
#include "tools/sim/controller/tcp_device_link.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <thread>
#include <unistd.h>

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

enum class Line
{
    Tcp,
    Pty,
    Socat
};

// The controller plays in a thread of its own that sleeps in its event loop, so that it answers
// when its delay is over, not when the bench's polling loop next looks.
class DeviceThread
{
public:
    DeviceThread(Line line, const QString &socatPath, int delayMs, double characterTime)
    {
        thread_.start();
        context_.moveToThread(&thread_);
        run([&] {
            std::unique_ptr<DeviceLink> link;
            if (line == Line::Tcp) {
                link = std::make_unique<TcpDeviceLink>(0);
            } else if (line == Line::Socat) {
                link = std::make_unique<SerialDeviceLink>(socatPath);
            } else {
                auto pty = std::make_unique<PacedPtyLink>(
                    std::chrono::nanoseconds(qint64(characterTime * 1e9)));
                pty_ = pty.get();
                link = std::move(pty);
            }
            sim_ = std::make_unique<ControllerSimulator>(ControllerState{}, std::move(link));
            QString error;
            started_ = sim_->start(&error);
            if (!started_)
                std::fprintf(stderr, "simulator: %s\n", qPrintable(error));
            sim_->settings().answerDelayMs = delayMs;
            image_ = sim_->settings().image();
            sockets_ = sim_->settings().sockets();
            address_ = sim_->link().address().section('=', 1);
        });
    }
    ~DeviceThread()
    {
        run([&] {
            pty_ = nullptr;
            sim_.reset();
        });
        thread_.quit();
        thread_.wait();
    }
    DeviceThread(const DeviceThread &) = delete;
    DeviceThread &operator=(const DeviceThread &) = delete;

    bool started() const { return started_; }
    QByteArray image() const { return image_; }
    QByteArray sockets() const { return sockets_; }
    quint16 port() const { return quint16(address_.toUInt()); }
    QString serialPath() const { return address_; }
    // Seconds the device really held its answers back, all together: the simulator's own hold,
    // or the time bytes spent on the paced line plus the simulator's answer time.
    double answersHeld()
    {
        std::chrono::nanoseconds held{0};
        run([&] {
            held = sim_->settings().answersHeld;
            if (pty_)
                held += pty_->onLine() + pty_->answering();
        });
        return std::chrono::duration<double>(held).count();
    }
    double answering()
    {
        std::chrono::nanoseconds answering{0};
        run([&] { answering = pty_ ? pty_->answering() : std::chrono::nanoseconds{0}; });
        return std::chrono::duration<double>(answering).count();
    }
    double programTurns()
    {
        std::chrono::nanoseconds turns{0};
        run([&] { turns = pty_ ? pty_->programTurns() : std::chrono::nanoseconds{0}; });
        return std::chrono::duration<double>(turns).count();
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
    PacedPtyLink *pty_ = nullptr; // the simulator's link when the bench paces its own pty
    bool started_ = false;
    QByteArray image_;
    QByteArray sockets_;
    QString address_;
};

struct Upload
{
    double seconds = -1;     // from the byte 0 to the verdict; negative: the upload failed
    double held = 0;         // of which the device and the line held its answers back
    double answering = 0;    // of which the simulator took to answer (own pty only)
    double programTurns = 0; // from an answer into the pty to the program's next byte out
};

Upload uploadOnce(Line lineKind, int delayMs, double characterTime)
{
    testing_support::ProgramFolderFixture folder;
    QTemporaryDir userConfig;
    const bool serial = lineKind != Line::Tcp;
    std::unique_ptr<SerialLinePair> line;
    if (lineKind == Line::Socat) {
        line = std::make_unique<SerialLinePair>(folder.path());
        if (!line->isReady())
            return {};
    }
    if (serial) {
        folder.settings().serialPortPattern = folder.filePath(QStringLiteral("COM%n"));
        folder.saveSettings();
    }
    DeviceThread sim(lineKind, line ? line->deviceEnd() : QString(), delayMs, characterTime);
    if (!sim.started())
        return {};
    if (lineKind == Line::Pty &&
        !QFile::link(sim.serialPath(), folder.filePath(QStringLiteral("COM3"))))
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
                    std::chrono::seconds(30))) {
        std::fprintf(stderr, "the service did not start or answer\n");
        return {};
    }
    client.sendText(QStringLiteral("1,UploadConfig,%1;")
                        .arg(at.toString(QStringLiteral("dd.MM.yyyy HH:mm:ss.zzz"))));
    if (!serveUntil([&] { return sim.receivedAny(); }, std::chrono::seconds(30))) {
        std::fprintf(stderr, "no upload began: %s\n", qPrintable(client.joinedTexts().right(300)));
        return {};
    }
    const auto start = Clock::now();
    if (!serveUntil([&] { return client.joinedTexts().contains("Checksumme"); },
                    std::chrono::seconds(300))) {
        std::fprintf(stderr, "no verdict\n");
        return {};
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    service.stop();
    if (!client.joinedTexts().contains("Checksumme ist gültig"))
        return {};
    return {seconds, sim.answersHeld(), sim.answering(), sim.programTurns()};
}

// The same round trips with no program and no simulator: a thread on the slave sends a byte
// and waits for the answer, the device's end answers each byte at once. What this takes above
// the floor is the pseudo-terminal's and the computer's own share, which no program can save.
Upload echoOnce(int characters, double characterTime)
{
    QThread thread;
    thread.start();
    QObject context;
    context.moveToThread(&thread);
    std::unique_ptr<PacedPtyLink> link;
    QString path;
    auto inThread = [&](const std::function<void()> &work) {
        QMetaObject::invokeMethod(&context, work, Qt::BlockingQueuedConnection);
    };
    inThread([&] {
        link =
            std::make_unique<PacedPtyLink>(std::chrono::nanoseconds(qint64(characterTime * 1e9)));
        QString error;
        if (!link->open(&error))
            return;
        path = link->programEnd();
        PacedPtyLink *device = link.get();
        QObject::connect(device, &DeviceLink::received, device, [device](const QByteArray &bytes) {
            device->write(QByteArray(bytes.size(), '\x06'));
        });
    });
    Upload result;
    const int fd = path.isEmpty() ? -1 : ::open(qPrintable(path), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd >= 0) {
        const auto start = Clock::now();
        int answered = 0;
        for (; answered < characters; ++answered) {
            char byte = 'A';
            if (::write(fd, &byte, 1) != 1 || ::read(fd, &byte, 1) != 1)
                break;
        }
        if (answered == characters)
            result.seconds = std::chrono::duration<double>(Clock::now() - start).count();
        ::close(fd);
    }
    inThread([&] {
        if (link) {
            result.held = std::chrono::duration<double>(link->onLine() + link->answering()).count();
            result.answering = std::chrono::duration<double>(link->answering()).count();
            result.programTurns = std::chrono::duration<double>(link->programTurns()).count();
        }
        link.reset();
    });
    thread.quit();
    thread.wait();
    return result;
}

void report(const char *name, const Upload &upload, double perCharacterFloor, int characters)
{
    const double floor = characters * perCharacterFloor;
    if (upload.seconds < 0) {
        std::printf("  %s: upload failed\n", name);
    } else if (perCharacterFloor == 0) {
        std::printf("  %s: %.2f s without a delay: %.0f us per character\n", name, upload.seconds,
                    upload.seconds * 1e6 / characters);
    } else {
        std::printf("  %s: %.2f s for %d characters, floor %.2f s (%.0f us per round trip), "
                    "ratio %.3f\n",
                    name, upload.seconds, characters, floor, perCharacterFloor * 1e6,
                    upload.seconds / floor);
        // A loaded computer wakes the device late: what it really held back is the floor
        // the program can reach there; the rest is the program's and the link's.
        std::printf(
            "  %s: really held %.2f s (%.0f us per character, of which the simulator's "
            "answer %.0f us); the rest: %.0f us per character; ratio to the held "
            "time %.3f\n",
            name, upload.held, upload.held * 1e6 / characters, upload.answering * 1e6 / characters,
            (upload.seconds - upload.held) * 1e6 / characters, upload.seconds / upload.held);
    }
    if (upload.programTurns > 0)
        std::printf("  %s: the program's turn, from an acknowledgement into the pty to the next "
                    "character out of it: %.0f us per character\n",
                    name, upload.programTurns * 1e6 / characters);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QStringList links = app.arguments().mid(1);
    if (links.isEmpty())
        links = {QStringLiteral("tcp"), QStringLiteral("pty")};
    constexpr int characters = 1 + 13030;
    constexpr double baud9600 = 10.0 / 9600; // seconds per character: start, 8 data, stop
    struct Run
    {
        const char *name;
        Line line;
        int delayMs;
        double characterTime;
        double perCharacterFloor;
    };
    const Run runs[] = {
        {"tcp", Line::Tcp, 0, 0, 0},     {"tcp", Line::Tcp, 1, 0, 1e-3},
        {"pty", Line::Pty, 0, 0, 0},     {"pty", Line::Pty, 0, baud9600, 2 * baud9600},
        {"socat", Line::Socat, 0, 0, 0}, {"socat", Line::Socat, 2, 0, 2e-3},
    };
    std::printf("%d characters (the byte 0, the image, the checksums), each acknowledged.\n"
                "  tcp floor: characters x 1 ms added latency per round trip.\n"
                "  pty floor: characters x (2 x 10 bits at 9600 baud, one character each way, "
                "+ the device's answer time, 0).\n",
                characters);
    // The baseline of a program that does nothing but answer, on the same paced line.
    if (links.contains(QLatin1String("pty"))) {
        report("pty echo", echoOnce(characters, 0), 0, characters);
        report("pty echo", echoOnce(characters, baud9600), 2 * baud9600, characters);
    }
    for (const Run &run : runs) {
        if (links.contains(QLatin1String(run.name)))
            report(run.name, uploadOnce(run.line, run.delayMs, run.characterTime),
                   run.perCharacterFloor, characters);
    }
    return 0;
}
