#pragma once

#include <QLocalServer>
#include <QLockFile>
#include <QObject>
#include <QString>
#include <memory>

namespace desktop {

// One running desktop program per user: the first start holds a lock file and listens on a
// local socket that only the user can reach; a later start finds the lock, hands "activate" to
// the first over the socket and ends. Both live in the user's runtime folder.
class TSingleInstance : public QObject
{
    Q_OBJECT

public:
    enum class Role
    {
        First,     // this process runs the program
        Second,    // another one runs: "activate" was handed to it (or it could not be reached)
        Unguarded, // the lock could not be taken for another reason: the program runs unguarded
    };

    static const QString defaultKey;

    // The user's runtime folder (XDG_RUNTIME_DIR, or Qt's fallback for it).
    static QString defaultFolder();

    explicit TSingleInstance(QString folder, QString key = defaultKey, QObject *parent = nullptr);
    ~TSingleInstance() override;

    Role start();
    // Why start() gave Unguarded, or why the first instance could not be told.
    QString errorString() const { return error_; }
    QString serverName() const;

signals:
    // A later start asked this one to come to the front.
    void activateRequested();

private:
    bool listen();
    bool handOver();
    void readRequests();

    QString folder_;
    QString key_;
    QString error_;
    std::unique_ptr<QLockFile> lock_;
    QLocalServer server_;
};

} // namespace desktop
