#pragma once

#include "desktop/core/update/update_job.h"

#include <QDialog>
#include <functional>

class QLabel;
class QProgressBar;
class QPushButton;

namespace desktop {

// The update wizard "Programm Aktualisierung": shows the offered version, runs the download on
// the job's worker thread with its progress, can cancel it, and hands a checked download to
// `finish`, which stops the service and arranges the restart. The wizard itself touches no
// file and no network.
class TUpdateWizard : public QDialog
{
    Q_OBJECT

public:
    // `finish` returns the text to show and whether the program now restarts.
    using Finish = std::function<std::pair<bool, QString>()>;

    TUpdateWizard(update::TUpdateJob &job, update::UpdateControl offer, QString stagingFolder,
                  QString installedVersion, Finish finish, QWidget *parent = nullptr);

    // Starts the download (the "Herunterladen" button).
    void startDownload();
    bool downloading() const { return downloading_; }
    bool succeeded() const { return succeeded_; }
    QString resultText() const;
    int progressValue() const;

protected:
    void reject() override;

private:
    void showProgress(qint64 done, qint64 total);
    void downloadFinished(const update::DownloadResult &result);

    update::TUpdateJob &job_;
    update::UpdateControl offer_;
    QString stagingFolder_;
    Finish finish_;
    QLabel *text_;
    QProgressBar *progress_;
    QPushButton *download_;
    QPushButton *cancel_;
    bool downloading_ = false;
    bool succeeded_ = false;
};

} // namespace desktop
