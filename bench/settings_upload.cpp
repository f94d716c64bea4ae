// The upload of a V27I settings snapshot: VeriDane_Service against the controller simulator
// (in this process) over loopback TCP and over a socat pseudo-terminal pair, with the real
// Firebird database. The simulator holds back every acknowledgement by a fixed time: 1 ms on
// TCP (an added network latency) and 2 ms on the serial line (about one character each way at
// 9600 baud). The floor is characters x that time; the report gives the upload time from the
// byte 0 to the checksum verdict and its ratio to the floor (goal: at most 1.1), and each link
// without a delay, for the time per character that both ends add.
// Not run by ctest. Needs VERIDANE_TEST_INI and VERIDANE_BIN_DIR.
//
//   bench_settings_upload [--runs 1]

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

// Seconds from the byte 0 to the verdict, or a negative number when the upload failed.
double uploadOnce(bool serial, int delayMs)
{
    testing_support::ProgramFolderFixture folder;
    QTemporaryDir userConfig;
    std::unique_ptr<SerialLinePair> line;
    std::unique_ptr<DeviceLink> link;
    if (serial) {
        line = std::make_unique<SerialLinePair>(folder.path());
        if (!line->isReady())
            return -1;
        folder.settings().serialPortPattern = folder.filePath(QStringLiteral("COM%n"));
        folder.saveSettings();
        link = std::make_unique<SerialDeviceLink>(line->deviceEnd());
    } else {
        link = std::make_unique<TcpDeviceLink>(0);
    }
    ControllerSimulator sim(ControllerState{}, std::move(link));
    QString error;
    if (!sim.start(&error))
        return -1;
    sim.settings().answerDelayMs = delayMs;
    const quint16 port = serial ? 0 : quint16(sim.link().address().section('=', 1).toUInt());
    folder.addDevice(1, QStringLiteral("Riff"), serial ? 3 : 0,
                     serial ? QString() : QStringLiteral("127.0.0.1"), port);
    const QDateTime at = QDateTime::currentDateTime().addSecs(-60);
    {
        fb::Transaction tr = folder.database().begin();
        tr.execute(
            QStringLiteral("INSERT INTO GERAETE_EINSTELLUNGEN (VERIDANE_ID, GESPEICHERT_AM, "
                           "FIRMWARE, FW_TYP, FW_VERSION, CONTROL_DATA, SOCKET_DATA, STATUS) "
                           "VALUES (1, ?, 'x', 2, 28, ?, ?, 1)"),
            {at, sim.settings().image().toHex().toUpper(),
             sim.settings().sockets().toHex().toUpper()});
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
        return -1;
    client.sendText(QStringLiteral("1,UploadConfig,%1;")
                        .arg(at.toString(QStringLiteral("dd.MM.yyyy HH:mm:ss.zzz"))));
    if (!serveUntil([&] { return !sim.settings().received().isEmpty(); }, std::chrono::seconds(30)))
        return -1;
    const auto start = Clock::now();
    if (!serveUntil([&] { return client.joinedTexts().contains("Checksumme"); },
                    std::chrono::seconds(300)))
        return -1;
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    service.stop();
    return client.joinedTexts().contains("Checksumme ist gültig") ? seconds : -1;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    constexpr int characters = 1 + 13030;
    for (const auto &[serial, delayMs] :
         {std::pair{false, 0}, std::pair{false, 1}, std::pair{true, 0}, std::pair{true, 2}}) {
        const double floor = characters * delayMs / 1e3;
        const double seconds = uploadOnce(serial, delayMs);
        if (seconds < 0)
            std::printf("  %s: upload failed\n", serial ? "pty" : "tcp");
        else if (delayMs == 0)
            std::printf("  %s: %.2f s without a delay: %.0f us per character\n",
                        serial ? "pty" : "tcp", seconds, seconds * 1e6 / characters);
        else
            std::printf("  %s: %.2f s for %d characters at %d ms each, floor %.2f s, ratio %.3f\n",
                        serial ? "pty" : "tcp", seconds, characters, delayMs, floor,
                        seconds / floor);
    }
    return 0;
}
