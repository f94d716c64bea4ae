/*
 * Runs an update check or download on a worker thread and reports back through signals. startCheck
 * and startDownload each hand run a lambda that holds copies of its arguments but reads fetch_,
 * source_ and publicKeyPem_ through this, so the destructor has to outwait the worker.
 */
#include "desktop/core/update/update_job.h"

namespace desktop::update {

TUpdateJob::TUpdateJob(FetchFile fetch, UpdateSource source, QByteArray publicKeyPem,
                       QObject *parent)
    : QObject(parent)
    , fetch_(std::move(fetch))
    , source_(std::move(source))
    , publicKeyPem_(std::move(publicKeyPem))
{
    qRegisterMetaType<CheckResult>();
    qRegisterMetaType<DownloadResult>();
}

TUpdateJob::~TUpdateJob()
{
    cancel();
    if (worker_)
        worker_->wait();
}

void TUpdateJob::run(std::function<void()> work)
{
    if (worker_)
        worker_->wait();
    // The former worker has ended by now, so clearing the flag cannot undo a cancel meant for it;
    // a cancel from here on counts for the new job.
    cancelled_ = false;
    worker_.reset(QThread::create(std::move(work)));
    worker_->start();
}

void TUpdateJob::startCheck(const QString &installedVersion)
{
    run([this, installedVersion] {
        emit checkFinished(checkForUpdate(fetch_, source_, publicKeyPem_, installedVersion));
    });
}

void TUpdateJob::startDownload(const UpdateControl &control, const QString &stagingFolder)
{
    run([this, control, stagingFolder] {
        const DownloadResult result =
            downloadUpdate(fetch_, source_, control, stagingFolder, publicKeyPem_,
                           [this](qint64 done, qint64 total) {
                               if (cancelled_)
                                   return false;
                               emit progress(done, total);
                               return true;
                           });
        emit downloadFinished(result);
    });
}

} // namespace desktop::update
