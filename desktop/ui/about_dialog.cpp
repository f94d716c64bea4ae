/*
 * Lays out a dialog of fixed size, entirely within its constructor: product heading, file version,
 * a month taken from the program file, two contact blocks and a close button. Clickable addresses
 * come from link(), which gives each label its URL and an event filter of its own. A click runs
 * from that filter to the callback handed to the constructor, so the dialog itself does not know
 * how a URL is opened.
 */
#include "desktop/ui/about_dialog.h"

#include "desktop/core/app/startup_decisions.h"

#include <QDialogButtonBox>
#include <QEvent>
#include <QFileInfo>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace desktop {

TdlgInfoFenster::TdlgInfoFenster(const QString &programFile,
                                 std::function<bool(const QUrl &)> openUrl, QWidget *parent)
    : QDialog(parent)
    , openUrl_(std::move(openUrl))
{
    setObjectName(QStringLiteral("dlgInfoFenster"));
    setWindowTitle(tr("Infos"));
    setStyleSheet(QStringLiteral("QDialog { background-color: rgb(227, 239, 255); }"));

    auto *layout = new QVBoxLayout(this);
    auto *product = new QLabel(QStringLiteral("Vyk-Veridane-Visual"), this);
    QFont big = product->font();
    // Relative to the inherited font, so the heading follows the user's font size: 10 pt becomes
    // 16 pt.
    big.setPointSizeF(big.pointSizeF() * 1.6);
    big.setBold(true);
    product->setFont(big);
    layout->addWidget(product);

    auto *version = new QHBoxLayout;
    version->addWidget(new QLabel(tr("Version:"), this));
    lblFileVersion_ = new QLabel(GetFileVersionText(), this);
    lblFileVersion_->setObjectName(QStringLiteral("lblFileVersion"));
    version->addWidget(lblFileVersion_, 1);
    layout->addLayout(version);
    // This is the day the program file was last modified, as the file system reports it. A path
    // that does not exist yields an invalid date.
    const QDate built = QFileInfo(programFile).lastModified().date();
    lblDate_ = new QLabel(QLocale().toString(built, QStringLiteral("MMM yyyy")), this);
    layout->addWidget(lblDate_);

    layout->addSpacing(12);
    // Appends one contact block to the layout, so the order of the calls is the order on screen.
    // Capturing by reference is fine because the lambda is used only while the constructor runs.
    const auto block = [&](const QString &caption, const QString &firm, const QString &address,
                           const QString &web, const QString &mail) {
        auto *title = new QLabel(caption, this);
        QFont bold = title->font();
        bold.setBold(true);
        title->setFont(bold);
        layout->addWidget(title);
        layout->addWidget(new QLabel(firm + QLatin1Char('\n') + address, this));
        layout->addWidget(link(web, QUrl(web)));
        layout->addWidget(link(mail, QUrl(QStringLiteral("mailto:") + mail)));
        layout->addSpacing(8);
    };
    block(tr("Hersteller der Geräte:"), QStringLiteral("Nomvex"), tr("Postanschrift auf Anfrage"),
          QStringLiteral("https://www.nomvex.example"), QStringLiteral("info@nomvex.example"));
    block(tr("Software:"), QStringLiteral("Vyk"), tr("Postanschrift auf Anfrage"),
          QStringLiteral("https://www.vyk.example"), QStringLiteral("support@vyk.example"));
    layout->addStretch();

    auto *buttons = new QDialogButtonBox(this);
    QPushButton *close = buttons->addButton(tr("&Schliessen"), QDialogButtonBox::RejectRole);
    close->setObjectName(QStringLiteral("btnClose"));
    // The close button has the reject role, so it ends the dialog with the same result as the
    // Escape key.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);

    // The size must be set before the move, which reads rect(). On a free area of 1920 x 1080 at
    // the origin, the centre (959, 539) minus (196, 269) puts the corner at (763, 270).
    setFixedSize(394, 540);
    if (const QScreen *screen = this->screen())
        move(screen->availableGeometry().center() - rect().center());
}

QLabel *TdlgInfoFenster::link(const QString &text, const QUrl &target)
{
    auto *label = new QLabel(text, this);
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignRight);
    label->setCursor(Qt::PointingHandCursor);
    label->setStyleSheet(QStringLiteral("color: blue"));
    label->setProperty("target", target);
    // A click opens the target; a failure shows nothing.
    struct Click : QObject
    {
        // The label is the filter's parent and deletes it. The filter keeps its own copy of the
        // callback.
        Click(QLabel *label, std::function<bool(const QUrl &)> open)
            : QObject(label)
            , open_(std::move(open))
        {}
        bool eventFilter(QObject *watched, QEvent *event) override
        {
            // Calling an empty std::function would throw, so without a callback the click does
            // nothing.
            if (event->type() == QEvent::MouseButtonRelease && open_)
                open_(watched->property("target").toUrl());
            // The event is not consumed: the label still handles it.
            return false;
        }
        std::function<bool(const QUrl &)> open_;
    };
    label->installEventFilter(new Click(label, openUrl_));
    return label;
}

} // namespace desktop
