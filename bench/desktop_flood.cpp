// The desktop's receive path against a peer that floods it: a sender thread writes valid
// "Update" frames over loopback as fast as the socket takes them for S seconds (on every link it
// accepts, after a snapshot word), then one marker message. This process runs the desktop's
// message client, receive pipeline, dispatcher, device list and an offscreen table view.
// Reported: frames sent, peak and final memory, the GUI thread's longest stall, the time from
// the end of the flood until the marker is applied, the CPU after the flood and the time the
// shutdown takes. Not run by ctest.
//
//   bench_desktop_flood [--seconds S]

#include "bench/desktop_bench_support.h"
#include "desktop/core/devices/veridanes_data_source.h"
#include "desktop/core/dispatch/message_dispatcher.h"
#include "desktop/core/link/receive_pipeline.h"
#include "desktop/core/link/tcp_msg_client.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTableView>
#include <QTimer>
#include <QtEndian>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

using namespace desktop;

namespace {

using Clock = std::chrono::steady_clock;
constexpr int Devices = 20;
constexpr int Marker = 424242;

QByteArray frame(const QByteArray &payload)
{
    std::array<char, 4> header;
    qToBigEndian<qint32>(qint32(payload.size()), header.data());
    return QByteArray(header.data(), header.size()) + payload;
}

// Frames of about 700 bytes of "Value" messages, 256 KiB in all; frames counts them.
QByteArray floodChunk(qint64 &frames)
{
    QByteArray chunk;
    frames = 0;
    for (int n = 0; chunk.size() < 256 * 1024; ++n, ++frames) {
        QByteArray payload;
        for (int i = 0; i < 28; ++i) {
            payload += QByteArray::number(i % Devices) + ",Update,Value," +
                       QByteArray::number(i % 8 + 1) + ',' + QByteArray::number(n) + ".000;";
        }
        chunk += frame(payload);
    }
    return chunk;
}

bool sendAll(int socket, const QByteArray &bytes)
{
    for (qsizetype sent = 0; sent < bytes.size();) {
        const ssize_t written =
            ::send(socket, bytes.constData() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (written <= 0) {
            return false;
        }
        sent += written;
    }
    return true;
}

// The flooding peer: accepts links until the flood is over, floods the newest one, then sends
// the marker on the open link and keeps it open until told to stop.
struct Sender
{
    int listener = -1;
    quint16 port = 0;
    std::chrono::seconds duration{20};
    std::atomic<qint64> framesSent = 0;
    std::atomic<int> links = 0;
    std::atomic<bool> floodOver = false;
    std::atomic<qint64> floodOverAt = 0; // steady clock, ns
    std::atomic<bool> stop = false;

    bool listen()
    {
        listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (::bind(listener, reinterpret_cast<sockaddr *>(&address), length) != 0 ||
            ::listen(listener, 4) != 0 ||
            ::getsockname(listener, reinterpret_cast<sockaddr *>(&address), &length) != 0) {
            return false;
        }
        port = ntohs(address.sin_port);
        return true;
    }

    int acceptWithin(int milliseconds)
    {
        pollfd fd{listener, POLLIN, 0};
        if (::poll(&fd, 1, milliseconds) <= 0) {
            return -1;
        }
        ++links;
        return ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    }

    void run()
    {
        qint64 framesPerChunk = 0;
        const QByteArray chunk = floodChunk(framesPerChunk);
        const Clock::time_point end = Clock::now() + duration;
        int link = acceptWithin(10000);
        while (link >= 0 && Clock::now() < end) {
            sendAll(link, frame("0,Update,State,Online;"));
            while (Clock::now() < end && sendAll(link, chunk)) {
                framesSent += framesPerChunk;
            }
            if (Clock::now() < end) {
                ::close(link); // dropped by the desktop: wait for its next link
                link = acceptWithin(20000);
            }
        }
        floodOverAt = Clock::now().time_since_epoch().count();
        floodOver = true;
        // Like the service, every new link gets its first words: here the marker. The desktop
        // may have dropped the last link of the flood, so links are still accepted.
        const QByteArray marker = frame("0,Update,Memory," + QByteArray::number(Marker) + ';');
        if (link >= 0) {
            sendAll(link, marker);
        }
        while (!stop) {
            const int next = acceptWithin(10);
            if (next >= 0) {
                if (link >= 0) {
                    ::close(link);
                }
                link = next;
                sendAll(link, marker);
            }
        }
        if (link >= 0) {
            ::close(link);
        }
        ::close(listener);
    }
};

// Resident and peak memory of this process in MiB, from /proc/self/status.
std::pair<double, double> memoryMiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    double rss = 0;
    double peak = 0;
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray &line : status.readAll().split('\n')) {
            const QList<QByteArray> parts = line.simplified().split(' ');
            if (parts.size() >= 2 && parts[0] == "VmRSS:") {
                rss = parts[1].toDouble() / 1024;
            } else if (parts.size() >= 2 && parts[0] == "VmHWM:") {
                peak = parts[1].toDouble() / 1024;
            }
        }
    }
    return {rss, peak};
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    Sender sender;
    const QStringList arguments = QCoreApplication::arguments();
    const qsizetype at = arguments.indexOf(QStringLiteral("--seconds"));
    if (at >= 0 && at + 1 < arguments.size()) {
        sender.duration = std::chrono::seconds(arguments[at + 1].toInt());
    }
    if (!sender.listen()) {
        std::fprintf(stderr, "no loopback port\n");
        return 2;
    }
    const double startMiB = memoryMiB().first;
    std::thread peer(&Sender::run, &sender);

    TVeridanesList<RVeridane> devices = bench_support::loadedDevices(Devices);
    TTCPMsgClient client;
    client.SetHost(QStringLiteral("127.0.0.1"));
    client.SetPort(sender.port);
    client.SetConnectionTimeout(60000);
    TReceivePipeline pipeline(client, devices);
    TMessageDispatcher dispatcher(devices);
    dispatcher.SetDebugSink([](const QString &) {});
    QObject::connect(&pipeline, &TReceivePipeline::ServiceMessages, &dispatcher,
                     &TMessageDispatcher::ProcessServiceMessages);
    TVeridanesDataSource model(devices, GridView::Table);
    QObject::connect(&dispatcher, &TMessageDispatcher::RefreshListViewNow, &model,
                     &TVeridanesDataSource::DataChanged);
    QObject::connect(&dispatcher, &TMessageDispatcher::RefreshDataGrid, &model,
                     &TVeridanesDataSource::DataChanged);
    QTableView view;
    view.setModel(&model);
    view.resize(1600, 1000);
    view.show();

    bench_support::StallMeter stalls;
    QTimer::singleShot(100, [&stalls] { stalls.Restart(); });

    double cpuAtFloodEnd = -1;
    double markerAfterMs = -1;
    QElapsedTimer sinceFloodEnd;
    QTimer watch;
    watch.setInterval(5);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (sender.floodOver && cpuAtFloodEnd < 0) {
            cpuAtFloodEnd = bench_support::cpuSeconds();
            sinceFloodEnd.start();
        }
        if (sender.floodOver && devices.GetVeridane(0).Memory == Variant(Marker)) {
            markerAfterMs =
                double(Clock::now().time_since_epoch().count() - sender.floodOverAt) / 1e6;
            QCoreApplication::quit();
        }
        if (sinceFloodEnd.isValid() && sinceFloodEnd.elapsed() > 120000) {
            QCoreApplication::quit(); // the marker never came
        }
    });
    watch.start();
    pipeline.Start();
    pipeline.Connect();
    QApplication::exec();
    const double cpuAfterFlood = bench_support::cpuSeconds() - cpuAtFloodEnd;
    const double wallAfterFlood = sinceFloodEnd.isValid() ? sinceFloodEnd.elapsed() / 1000.0 : 0;
    const auto [rss, peak] = memoryMiB();

    QElapsedTimer shutdown;
    shutdown.start();
    client.SetActive(false);
    pipeline.Stop();
    const qint64 shutdownMs = shutdown.elapsed();
    sender.stop = true;
    peer.join();

    std::printf("flood: %lld frames (about 28 messages each) in %lld s over %d links\n",
                static_cast<long long>(sender.framesSent.load()),
                static_cast<long long>(sender.duration.count()), sender.links.load());
    std::printf("memory: %.0f MiB at start, peak %.0f MiB, %.0f MiB at the end\n", startMiB, peak,
                rss);
    std::printf("GUI thread longest stall: %.1f ms\n", stalls.LongestStallMs());
    if (markerAfterMs >= 0) {
        std::printf("message after the flood applied %.0f ms after the flood ended\n",
                    markerAfterMs);
    } else {
        std::printf("message after the flood not applied within 120 s\n");
    }
    std::printf("CPU after the flood: %.2f s in %.2f s\n", cpuAfterFlood, wallAfterFlood);
    std::printf("shutdown (client closed, receive thread ended): %lld ms\n",
                static_cast<long long>(shutdownMs));
    return markerAfterMs >= 0 ? 0 : 1;
}
