#include "desktop/ui/splash_window.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QScreen>

namespace desktop {

TdlgStarting::TdlgStarting(QWidget *parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint)
{
    // Not kept on top: a box of the start-up (database choice, errors) must come above it.
    setObjectName(QStringLiteral("dlgStarting"));
    auto *label = new QLabel(tr("Vyk-Veridane-Visual startet..."), this);
    QFont bold = label->font();
    bold.setBold(true);
    label->setFont(bold);
    label->setAlignment(Qt::AlignCenter);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(label);
    resize(qMax(239, label->sizeHint().width() + 16), 31);
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

} // namespace desktop
