#pragma once

#include <QByteArray>
#include <QProcess>
#include <QTemporaryDir>
#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <vector>

struct mosquitto;

// The same fan-out through the mosquitto broker: a broker process on a free loopback port,
// subscribers and a publisher on libmosquitto, each with its own network thread.
class MosquittoFanout
{
public:
    explicit MosquittoFanout(int subscriberCount);
    ~MosquittoFanout();
    MosquittoFanout(const MosquittoFanout &) = delete;
    MosquittoFanout &operator=(const MosquittoFanout &) = delete;

    // Broker up, every subscription acknowledged, publisher connected.
    bool ready() const { return ready_; }
    // Publishes every payload with QoS 0 and waits until each subscriber has all of them;
    // nothing when that takes longer than the limit.
    std::optional<std::chrono::nanoseconds> deliver(const std::vector<QByteArray> &payloads,
                                                    std::chrono::seconds limit);
    // Messages a subscriber still missed when deliver gave up.
    long missing(long expected) const;
    // CPU time the broker process has used so far.
    std::chrono::duration<double> brokerCpuTime() const;

private:
    struct Client;

    bool startBroker();

    QTemporaryDir folder_;
    QProcess broker_;
    quint16 port_ = 0;
    std::vector<std::unique_ptr<Client>> subscribers_;
    std::unique_ptr<Client> publisher_;
    bool ready_ = false;
};
