/*
 * Runs a mosquitto broker as a child process and times how long a batch of messages takes to reach
 * the subscribers. The constructor starts the broker, then the subscribers, then the publisher,
 * and waits until they have answered. deliver() zeroes the counters, publishes from the caller's
 * thread and waits while the clients' network threads count arrivals in the callbacks; the atomics
 * in Client are what the two sides share. deliver() needs ready_ to be true, since publisher_
 * stays null when the constructor returns early.
 */
#include "mosquitto_fanout.h"

#include "wait_until.h"

#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <mosquitto.h>
#include <unistd.h>

namespace {

const char topic[] = "veridane/update";

// Port 0 lets the system pick an unused port. The probe closes on return, which frees the number
// for the broker to bind.
quint16 freeLoopbackPort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

} // namespace

// One libmosquitto client with its network thread; counts what it receives.
struct MosquittoFanout::Client
{
    // The static callbacks find their Client through the pointer passed here, so a Client must
    // stay at one address; hence no copies.
    explicit Client(bool subscribes)
        : handle(mosquitto_new(nullptr, true, this))
        , subscribes(subscribes)
    {
        mosquitto_connect_callback_set(handle, &Client::connected);
        mosquitto_subscribe_callback_set(handle, &Client::subscribed);
        mosquitto_message_callback_set(handle, &Client::received);
    }
    ~Client()
    {
        // The network thread must have ended before the handle is destroyed, as its callbacks use
        // both the handle and this object.
        mosquitto_disconnect(handle);
        mosquitto_loop_stop(handle, true);
        mosquitto_destroy(handle);
    }
    Client(const Client &) = delete;
    Client &operator=(const Client &) = delete;

    bool start(quint16 port)
    {
        return mosquitto_connect(handle, "127.0.0.1", port, 60) == MOSQ_ERR_SUCCESS &&
               mosquitto_loop_start(handle) == MOSQ_ERR_SUCCESS;
    }

    static void connected(mosquitto *handle, void *self, int result)
    {
        auto *client = static_cast<Client *>(self);
        // Subscribing here waits for the broker to accept the connection, and renews the
        // subscription if the library reconnects, which a clean session would otherwise lose.
        if (result == 0 && client->subscribes)
            mosquitto_subscribe(handle, nullptr, topic, 0);
        client->isConnected = result == 0;
    }
    static void subscribed(mosquitto *, void *self, int, int, const int *)
    {
        static_cast<Client *>(self)->isSubscribed = true;
    }
    static void received(mosquitto *, void *self, const mosquitto_message *)
    {
        static_cast<Client *>(self)->count.fetch_add(1, std::memory_order_relaxed);
    }

    mosquitto *handle;
    const bool subscribes;
    std::atomic<bool> isConnected{false};
    std::atomic<bool> isSubscribed{false};
    std::atomic<long> count{0};
};

MosquittoFanout::MosquittoFanout(int subscriberCount)
{
    mosquitto_lib_init();
    if (!startBroker())
        return;
    for (int i = 0; i < subscriberCount; ++i) {
        subscribers_.push_back(std::make_unique<Client>(true));
        if (!subscribers_.back()->start(port_))
            return;
    }
    publisher_ = std::make_unique<Client>(false);
    if (!publisher_->start(port_))
        return;
    // The broker passes a message only to subscriptions it already has, so one missing here would
    // lose the first messages of a round.
    ready_ = waitUntil(
        [this] {
            for (const auto &subscriber : subscribers_) {
                if (!subscriber->isSubscribed)
                    return false;
            }
            return publisher_->isConnected.load();
        },
        std::chrono::seconds(10));
}

MosquittoFanout::~MosquittoFanout()
{
    // Reset by hand because the member destructors run after this body, and
    // mosquitto_lib_cleanup() must follow the last mosquitto_destroy().
    publisher_.reset();
    subscribers_.clear();
    broker_.terminate();
    broker_.waitForFinished(5000);
    mosquitto_lib_cleanup();
}

// Unbounded queues like the message server's: by default the broker drops QoS 0 messages for
// a subscriber that has 1000 waiting.
bool MosquittoFanout::startBroker()
{
    port_ = freeLoopbackPort();
    const QString config = folder_.filePath(QStringLiteral("mosquitto.conf"));
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(QStringLiteral("listener %1 127.0.0.1\nallow_anonymous true\n"
                              "max_queued_messages 0\nlog_dest none\n")
                   .arg(port_)
                   .toUtf8());
    file.close();
    broker_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    broker_.setStandardOutputFile(QProcess::nullDevice());
    broker_.start(QStringLiteral("mosquitto"), {QStringLiteral("-c"), config});
    if (!broker_.waitForStarted(5000))
        return false;
    // A started process may not listen yet, so connections are tried until one succeeds.
    return waitUntil(
        [this] {
            QTcpSocket probe;
            probe.connectToHost(QHostAddress::LocalHost, port_);
            return probe.waitForConnected(100);
        },
        std::chrono::seconds(5));
}

std::optional<std::chrono::nanoseconds>
MosquittoFanout::deliver(const std::vector<QByteArray> &payloads, std::chrono::seconds limit)
{
    for (const auto &subscriber : subscribers_)
        subscriber->count = 0;
    const long expected = static_cast<long>(payloads.size());
    const auto start = std::chrono::steady_clock::now();
    for (const QByteArray &payload : payloads)
        mosquitto_publish(publisher_->handle, nullptr, topic, static_cast<int>(payload.size()),
                          payload.constData(), 0, false);
    const bool complete = waitUntil([&] { return missing(expected) == 0; },
                                    std::chrono::duration_cast<std::chrono::milliseconds>(limit));
    if (!complete)
        return std::nullopt;
    return std::chrono::steady_clock::now() - start;
}

// Sums over the subscribers: with 3 of them and 100 payloads it falls from 300 to 0 as messages
// arrive.
long MosquittoFanout::missing(long expected) const
{
    long missed = 0;
    for (const auto &subscriber : subscribers_)
        missed += expected - subscriber->count.load(std::memory_order_relaxed);
    return missed;
}

std::chrono::duration<double> MosquittoFanout::brokerCpuTime() const
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(broker_.processId()));
    if (!stat.open(QIODevice::ReadOnly))
        return {};
    // Fields after the command name (which ends with ")"): utime and stime are the 12th and
    // 13th, in clock ticks.
    const QByteArray line = stat.readAll();
    // The command name may hold spaces or brackets itself, so the split begins after the last
    // bracket. fields[0] is then the process state; at 100 ticks per second, 150 + 50 ticks make 2
    // s.
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13)
        return {};
    const double ticks = fields[11].toDouble() + fields[12].toDouble();
    return std::chrono::duration<double>(ticks / static_cast<double>(::sysconf(_SC_CLK_TCK)));
}
