/*
 * Checks the messages sent to systemd by receiving them on a datagram socket that the test binds
 * itself. NotifySocket puts its path into NOTIFY_SOCKET, the calls under test send there, and
 * nextMessage takes one datagram per call in the order sent. Without the variable the same calls
 * must simply return.
 */
#include "platform/service_host/systemd_notify.h"
#include "platform/posix/unique_fd.h"

#include <QByteArray>
#include <QTemporaryDir>
#include <cstring>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>

namespace {

// Plays systemd's side: a datagram socket named by NOTIFY_SOCKET while the object lives.
class NotifySocket
{
public:
    NotifySocket()
    {
        const QByteArray path = dir_.filePath(QStringLiteral("notify")).toLocal8Bit();
        socket_.reset(::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0));
        sockaddr_un address = {};
        address.sun_family = AF_UNIX;
        // Copies at most one byte less than the field holds; the structure starts zeroed, so the
        // path always ends in a zero byte.
        std::strncpy(address.sun_path, path.constData(), sizeof address.sun_path - 1);
        bound_ = ::bind(socket_.get(), reinterpret_cast<sockaddr *>(&address), sizeof address) == 0;
        qputenv("NOTIFY_SOCKET", path);
    }
    // The variable belongs to the whole process, so it must not outlive the socket it names.
    ~NotifySocket() { qunsetenv("NOTIFY_SOCKET"); }

    bool isBound() const { return bound_; }

    QByteArray nextMessage()
    {
        char buffer[512];
        // Does not block: a datagram on a local socket is queued once the sender's call returns.
        // If nothing was sent, the result is empty and the comparison fails instead of the test
        // hanging.
        const ssize_t count = ::recv(socket_.get(), buffer, sizeof buffer, MSG_DONTWAIT);
        return count > 0 ? QByteArray(buffer, count) : QByteArray();
    }

private:
    QTemporaryDir dir_;
    UniqueFd socket_;
    bool bound_ = false;
};

TEST(SystemdNotify, ReadyStoppingAndStatusReachTheNotifySocket)
{
    NotifySocket systemd;
    ASSERT_TRUE(systemd.isBound());
    EXPECT_TRUE(runningUnderSystemd());

    notifyReady();
    EXPECT_EQ(systemd.nextMessage(), "READY=1");
    // In the notify protocol a line break separates assignments, so MAINPID=1 on its own line
    // would be taken as one. The break must arrive as a blank, which keeps it part of the status
    // text.
    notifyStatus(QStringLiteral("3 Geräte\nMAINPID=1"));
    EXPECT_EQ(systemd.nextMessage(), QStringLiteral("STATUS=3 Geräte MAINPID=1").toUtf8());
    notifyStopping();
    EXPECT_EQ(systemd.nextMessage(), "STOPPING=1")
        << "the socket stays usable after the first call";
}

TEST(SystemdNotify, WithoutNotifySocketNothingHappens)
{
    // The test run itself may have been started with this variable set.
    qunsetenv("NOTIFY_SOCKET");
    EXPECT_FALSE(runningUnderSystemd());
    notifyReady();
    notifyStatus(QStringLiteral("ready"));
    notifyStopping();
}

} // namespace
