/*
 * Keeps one running program per folder and key, with a lock file that decides who is first and a
 * local socket that carries the requests of later starts. start() tries the lock once: the winner
 * listens, and a matching word that then arrives reaches readRequests and becomes
 * activateRequested; a loser goes to handOver, which writes the word and hangs up. The lock must
 * be held before listening, because listen() deletes whatever socket file it finds under the name.
 */
#include "desktop/core/app/single_instance.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QThread>

namespace desktop {

namespace {

const QByteArray activateWord = QByteArrayLiteral("activate");
// The deadline is checked only between tries, so a try begun just before it can add up to 500 ms
// of connecting, 1000 ms of writing and the 100 ms pause.
constexpr int handOverMs = 5000;
constexpr qint64 maxRequestBytes = 64;

} // namespace

const QString TSingleInstance::defaultKey = QStringLiteral("C6CCFCE5F78E498A828DACE0EF2915B6");

QString TSingleInstance::defaultFolder()
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty())
        folder = QDir::tempPath();
    return folder;
}

TSingleInstance::TSingleInstance(QString folder, QString key, QObject *parent)
    : QObject(parent)
    , folder_(std::move(folder))
    , key_(std::move(key))
{
    connect(&server_, &QLocalServer::newConnection, this, &TSingleInstance::readRequests);
}

TSingleInstance::~TSingleInstance()
{
    // Closing comes first: once the lock is free, another start may recreate the socket file under
    // the same name, and a later close could take that one away.
    server_.close();
    if (lock_)
        lock_->unlock();
}

QString TSingleInstance::serverName() const
{
    return QDir(folder_).filePath(QStringLiteral("veridane-%1.socket").arg(key_));
}

TSingleInstance::Role TSingleInstance::start()
{
    QDir().mkpath(folder_);
    lock_ = std::make_unique<QLockFile>(
        QDir(folder_).filePath(QStringLiteral("veridane-%1.lock").arg(key_)));
    // A lock is stale only when its process is gone, however long the program has run.
    lock_->setStaleLockTime(0);
    if (lock_->tryLock(0)) {
        if (!listen())
            return Role::Unguarded;
        return Role::First;
    }
    // LockFailedError means that another process holds the lock; the other errors say nothing
    // about a second instance.
    if (lock_->error() != QLockFile::LockFailedError) {
        error_ = QStringLiteral("lock file %1 cannot be created").arg(lock_->fileName());
        lock_.reset();
        return Role::Unguarded;
    }
    lock_.reset();
    handOver();
    return Role::Second;
}

bool TSingleInstance::listen()
{
    // Holding the lock, any socket file left there belongs to an instance that is gone.
    QLocalServer::removeServer(serverName());
    server_.setSocketOptions(QLocalServer::UserAccessOption);
    if (server_.listen(serverName()))
        return true;
    error_ = QStringLiteral("activation socket %1: %2").arg(serverName(), server_.errorString());
    return false;
}

bool TSingleInstance::handOver()
{
    // The first instance takes its lock a moment before it listens: try for a few seconds.
    const QDeadlineTimer deadline(handOverMs);
    while (!deadline.hasExpired()) {
        QLocalSocket socket;
        socket.connectToServer(serverName());
        if (socket.waitForConnected(500)) {
            socket.write(activateWord + '\n');
            const bool written = socket.waitForBytesWritten(1000);
            socket.disconnectFromServer();
            if (written)
                return true;
        }
        error_ = socket.errorString();
        QThread::msleep(100);
    }
    return false;
}

void TSingleInstance::readRequests()
{
    while (QLocalSocket *socket = server_.nextPendingConnection()) {
        socket->setParent(this);
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        const auto read = [this, socket] {
            while (socket->canReadLine()) {
                if (socket->readLine(maxRequestBytes).trimmed() == activateWord)
                    emit activateRequested();
            }
            // Only the one short word is expected: anything longer is not ours.
            if (socket->bytesAvailable() > maxRequestBytes)
                socket->abort();
        };
        connect(socket, &QLocalSocket::readyRead, this, read);
        // Data may have come in before readyRead was connected, and no new signal would follow for
        // it, so what is there is read at once.
        read();
    }
}

} // namespace desktop
