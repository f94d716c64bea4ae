#include "desktop/ui/report_dialog.h"

#include "desktop/ui/user_dialogs.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QScreen>
#include <QVBoxLayout>

namespace desktop {

namespace {

const QRegularExpression &addressPattern()
{
    static const QRegularExpression pattern(QStringLiteral("[\\w\\-.]+@[\\w\\-]+(\\.[\\w\\-]+)+"));
    return pattern;
}

} // namespace

bool TdlgReport::isAddressAccepted(const QString &address)
{
    return QRegularExpression(QRegularExpression::anchoredPattern(addressPattern().pattern()))
        .match(address)
        .hasMatch();
}

void fitToScreen(QWidget &window, const QRect &screen)
{
    if (window.isMaximized())
        return;
    QRect frame = window.geometry();
    if (frame.width() > screen.width()) {
        frame.setLeft(screen.left());
        frame.setWidth(screen.width());
    }
    if (frame.height() > screen.height()) {
        frame.setTop(screen.top());
        frame.setHeight(screen.height());
    }
    window.setGeometry(frame);
}

TdlgReport::TdlgReport(Kind kind, TUserDialogs &dialogs, QWidget *parent)
    : QDialog(parent)
    , dialogs_(dialogs)
{
    const bool bug = kind == Kind::Bug;
    setObjectName(bug ? QStringLiteral("dlgReportBug") : QStringLiteral("dlgReportNewFeature"));
    setWindowTitle(bug ? tr("Einen Fehler melden...") : tr("Eine neue Idee melden..."));
    setStyleSheet(QStringLiteral("QDialog { background-color: rgb(227, 239, 255); }"));

    auto *explanation = new QLabel(
        bug ? tr("Beschreiben sie das Problem das sie haben mit möglichst vielen Details. Möchten "
                 "sie benachrichtig werden, wenn der Fehlerbehoben ist, dann tragen sie bitte "
                 "unten "
                 "ihre E-Mail Adresse ein. Ihre E-Mail Adresse ist für uns auch wichtig, damit wir "
                 "sie bei Fragen zum Fehler kontaktieren können. Besten Dank für Ihre Hilfe.")
            : tr("Für Ihre Ideen und Anregungen sind wir ihnen sehr dankbar."),
        this);
    explanation->setWordWrap(true);
    edEMailAddress_ = new QLineEdit(this);
    edEMailAddress_->setObjectName(QStringLiteral("edEMailAddress"));
    // An address that does not match cannot be entered; an empty one is fine.
    edEMailAddress_->setValidator(
        new QRegularExpressionValidator(addressPattern(), edEMailAddress_));
    meDescription_ = new QPlainTextEdit(this);
    meDescription_->setObjectName(QStringLiteral("meDescription"));
    meDescription_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

    auto *cancel = new QPushButton(tr("&Abbruch"), this);
    auto *send = new QPushButton(tr("&Senden"), this);
    send->setObjectName(QStringLiteral("btnSend"));
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(send, &QPushButton::clicked, this, &TdlgReport::btnSendClick);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(explanation);
    layout->addWidget(new QLabel(tr("E-Mail Adresse (Optional):"), this));
    layout->addWidget(edEMailAddress_);
    layout->addWidget(new QLabel(tr("Beschreibung:"), this));
    layout->addWidget(meDescription_, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cancel);
    buttons->addWidget(send);
    layout->addLayout(buttons);

    resize(857, 639);
    if (const QScreen *screen = this->screen()) {
        move(screen->availableGeometry().center() - rect().center());
        fitToScreen(*this, screen->geometry());
    }
}

void TdlgReport::btnSendClick()
{
    // A description of blanks only is a description.
    if (meDescription_->toPlainText().isEmpty()) {
        dialogs_.error(this, tr("Sie haben keinen Text eingegeben!"));
        return; // stays open, the address kept
    }
    if (!edEMailAddress_->text().isEmpty() && !isAddressAccepted(edEMailAddress_->text())) {
        edEMailAddress_->setFocus();
        return;
    }
    accept();
}

} // namespace desktop
