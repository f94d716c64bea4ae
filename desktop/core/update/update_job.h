#pragma once

#include "desktop/core/update/update_steps.h"

#include <QObject>
#include <QThread>
#include <atomic>
#include <memory>

namespace desktop::update {

// Runs the check and the download on a worker thread of their own; results and progress come
// back as queued signals, so the window never waits on the network. One job at a time.
class TUpdateJob : public QObject
{
    Q_OBJECT

public:
    TUpdateJob(FetchFile fetch, UpdateSource source, QByteArray publicKeyPem,
               QObject *parent = nullptr);
    // Cancels what runs and waits for the worker.
    ~TUpdateJob() override;

    bool busy() const { return worker_ && worker_->isRunning(); }

    void startCheck(const QString &installedVersion);
    void startDownload(const UpdateControl &control, const QString &stagingFolder);
    // Thread-safe; the running transfer ends at its next progress call.
    void cancel() { cancelled_ = true; }

signals:
    void checkFinished(const desktop::update::CheckResult &result);
    void progress(qint64 done, qint64 total);
    void downloadFinished(const desktop::update::DownloadResult &result);

private:
    void run(std::function<void()> work);

    FetchFile fetch_;
    UpdateSource source_;
    QByteArray publicKeyPem_;
    std::atomic<bool> cancelled_{false};
    std::unique_ptr<QThread> worker_;
};

} // namespace desktop::update

Q_DECLARE_METATYPE(desktop::update::CheckResult)
Q_DECLARE_METATYPE(desktop::update::DownloadResult)
