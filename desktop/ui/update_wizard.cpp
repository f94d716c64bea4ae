/*
 * Leads the user through one program update in a dialog. startDownload hands the offer to the job,
 * whose progress signal moves the bar and whose downloadFinished signal leads either to the finish
 * function or back to a state in which the download can be tried again. downloading_ blocks a
 * second download and holds back closing; succeeded_ blocks a new download once the finish
 * function has announced a restart.
 */
#include "desktop/ui/update_wizard.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace desktop {

TUpdateWizard::TUpdateWizard(update::TUpdateJob &job, update::UpdateControl offer,
                             QString stagingFolder, QString installedVersion, Finish finish,
                             QWidget *parent)
    : QDialog(parent)
    , job_(job)
    , offer_(std::move(offer))
    , stagingFolder_(std::move(stagingFolder))
    , finish_(std::move(finish))
    , text_(new QLabel(this))
    , progress_(new QProgressBar(this))
    , download_(new QPushButton(tr("&Herunterladen"), this))
    , cancel_(new QPushButton(tr("Abbrechen"), this))
{
    setObjectName(QStringLiteral("TUpdateWizard"));
    setWindowTitle(tr("Programm Aktualisierung"));
    text_->setObjectName(QStringLiteral("lbUpdateText"));
    text_->setTextFormat(Qt::PlainText);
    text_->setWordWrap(true);
    // Reads offer_, as the offer parameter has been moved from by now.
    text_->setText(tr("Installierte Version: %1\nNeue Version: %2\n\nDas Update wird geladen und "
                      "geprüft. Danach wird das Programm neu gestartet.")
                       .arg(installedVersion, offer_.version));
    progress_->setRange(0, 1000);
    progress_->setValue(0);
    download_->setObjectName(QStringLiteral("btnDownload"));
    cancel_->setObjectName(QStringLiteral("btnCancel"));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(download_);
    buttons->addWidget(cancel_);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(text_);
    layout->addWidget(progress_);
    layout->addLayout(buttons);
    setMinimumWidth(420);

    connect(download_, &QPushButton::clicked, this, &TUpdateWizard::startDownload);
    connect(cancel_, &QPushButton::clicked, this, &TUpdateWizard::reject);
    connect(&job_, &update::TUpdateJob::progress, this, &TUpdateWizard::showProgress);
    connect(&job_, &update::TUpdateJob::downloadFinished, this, &TUpdateWizard::downloadFinished);
}

void TUpdateWizard::startDownload()
{
    if (downloading_ || succeeded_)
        return;
    downloading_ = true;
    download_->setEnabled(false);
    progress_->setValue(0);
    text_->setText(tr("Das Update Version %1 wird geladen...").arg(offer_.version));
    job_.startDownload(offer_, stagingFolder_);
}

// Escape and the window's close button come through here too. During a download the dialog stays
// open until downloadFinished clears downloading_ and enables the button again; the next call then
// closes it.
void TUpdateWizard::reject()
{
    // A running download ends first; its result closes nothing.
    if (downloading_) {
        job_.cancel();
        cancel_->setEnabled(false);
        return;
    }
    QDialog::reject();
}

void TUpdateWizard::showProgress(qint64 done, qint64 total)
{
    // The bar counts thousandths. Multiplying first keeps the fraction in whole numbers: 512 of
    // 2048 gives 250, while 512 / 2048 alone would be 0. A total of 0 shows a full bar instead of
    // dividing by zero.
    progress_->setValue(total > 0 ? int(done * 1000 / total) : 1000);
}

void TUpdateWizard::downloadFinished(const update::DownloadResult &result)
{
    downloading_ = false;
    cancel_->setEnabled(true);
    if (!result.ok) {
        text_->setText(result.cancelled
                           ? tr("Das Update wurde abgebrochen. Das installierte Programm bleibt "
                                "unverändert.")
                           : tr("Das Update konnte nicht geladen oder geprüft werden. Das "
                                "installierte Programm bleibt unverändert.\n\n%1")
                                 .arg(result.error));
        // Allows another try: downloading_ is false again and succeeded_ was not set, so
        // startDownload passes its guard.
        download_->setEnabled(true);
        cancel_->setText(tr("Schließen"));
        return;
    }
    progress_->setValue(1000);
    // Called only after a good download. Without a restart the dialog stays open with the returned
    // text, and the download button stays disabled.
    const auto [restarts, text] = finish_();
    succeeded_ = restarts;
    text_->setText(text);
    cancel_->setText(tr("Schließen"));
    if (restarts)
        accept();
}

QString TUpdateWizard::resultText() const
{
    return text_->text();
}

int TUpdateWizard::progressValue() const
{
    return progress_->value();
}

} // namespace desktop
