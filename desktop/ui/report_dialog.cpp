/*
 * Builds the dialog for a fault or an idea; btnSendClick accepts it only when the address is empty
 * or complete and the description is not empty. The address is tested through checkAddress at two
 * moments: when its field loses the focus, which eventFilter sees, and on "Senden". After a
 * refused focus change, zero timers put the focus back once Qt has finished moving it. fitToScreen
 * stands apart and takes any widget.
 */
#include "desktop/ui/report_dialog.h"

#include "desktop/ui/user_dialogs.h"

#include <QAction>
#include <QApplication>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QScreen>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

namespace desktop {

namespace {

// One compiled pattern serves the validator and the full test. It carries no anchors: the
// validator adds its own and lets a beginning such as "a@b" stand while typing.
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
        // setLeft moves only the left edge and so changes the width, which is why the width is set
        // after it. A window 857 wide on a screen of 800 ends at the screen's left edge, 800 wide.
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
    // An incomplete one cannot leave the field: the error icon shows why.
    addressError_ = edEMailAddress_->addAction(style()->standardIcon(QStyle::SP_MessageBoxCritical),
                                               QLineEdit::TrailingPosition);
    addressError_->setObjectName(QStringLiteral("addressError"));
    addressError_->setVisible(false);
    edEMailAddress_->installEventFilter(this);
    // Typing can only hide the icon. Showing it is left to checkAddress, so a half-typed address
    // is not marked before the user tries to leave or send.
    connect(edEMailAddress_, &QLineEdit::textChanged, this, [this](const QString &text) {
        if (text.isEmpty() || isAddressAccepted(text))
            addressError_->setVisible(false);
    });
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

    // The size comes first because rect().center() depends on it: at 857 by 639 it is (428, 319).
    // On a 1920 by 1080 screen starting at (0, 0) with nothing reserved, the dialog lands at (531,
    // 220).
    resize(857, 639);
    if (const QScreen *screen = this->screen()) {
        move(screen->availableGeometry().center() - rect().center());
        fitToScreen(*this, screen->geometry());
    }
}

void TdlgReport::btnSendClick()
{
    // The address first: it is what holds the user in its field, so it is the reason named.
    if (!checkAddress()) {
        edEMailAddress_->setFocus(Qt::OtherFocusReason);
        dialogs_.error(this, addressRefusedText());
        return;
    }
    // A description of blanks only is a description.
    if (meDescription_->toPlainText().isEmpty()) {
        dialogs_.error(this, tr("Sie haben keinen Text eingegeben!"));
        return; // stays open, the address kept
    }
    accept();
}

QString TdlgReport::addressRefusedText()
{
    return tr("Die E-Mail Adresse ist ungültig.");
}

void TdlgReport::refuseLeavingTheAddress()
{
    // Another refusal while the first one waits or shows its box would queue a second box. The
    // flag stays set until the box is done and the focus is back.
    if (refusalPending_)
        return;
    refusalPending_ = true;
    // After Qt has finished moving the focus. The box takes the keys the user meant for the
    // other field, so none of them lands in the address behind the user's back.
    QTimer::singleShot(0, this, [this] {
        edEMailAddress_->setFocus(Qt::OtherFocusReason);
        dialogs_.error(this, addressRefusedText());
        edEMailAddress_->setFocus(Qt::OtherFocusReason);
        refusalPending_ = false;
    });
}

bool TdlgReport::checkAddress()
{
    const QString address = edEMailAddress_->text();
    const bool accepted = address.isEmpty() || isAddressAccepted(address);
    addressError_->setVisible(!accepted);
    if (accepted) {
        edEMailAddress_->setToolTip(QString());
        return true;
    }
    const QString why = addressRefusedText();
    addressError_->setToolTip(why);
    edEMailAddress_->setToolTip(why);
    return false;
}

bool TdlgReport::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == edEMailAddress_ && event->type() == QEvent::FocusOut) {
        // Leaving by Tab or a click is refused; another window or a popup menu is no leaving.
        // The buttons say it themselves: "Senden" names the reason, "Abbruch" ends the dialog.
        const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
        // By the time FocusOut arrives, focusWidget() already names the widget gaining the focus.
        // isAncestorOf limits this to the dialog's own buttons.
        const bool toAButton = qobject_cast<QPushButton *>(QApplication::focusWidget()) &&
                               isAncestorOf(QApplication::focusWidget());
        // The reason is tested before checkAddress, so switching windows does not bring up the
        // icon either.
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason &&
            !checkAddress()) {
            // The icon is showing by now, so only the focus returns. The field is the timer's
            // context: if it is destroyed first, the call is dropped.
            if (toAButton)
                QTimer::singleShot(0, edEMailAddress_, [field = edEMailAddress_] {
                    field->setFocus(Qt::OtherFocusReason);
                });
            else
                refuseLeavingTheAddress();
        }
    }
    // The event is passed on, not swallowed: the field still handles its loss of focus, and a
    // refusal works by moving the focus back afterwards.
    return QDialog::eventFilter(watched, event);
}

} // namespace desktop
