/*
 * Runs the service's start and stop tasks from two tool buttons. Both click slots end in
 * runServiceCommand, which calls the hook given to the constructor inside a ServiceCommandScope
 * and turns a code other than ok into one error box. The busy state is made of two cursors and the
 * enabled flags of both buttons, so BeginServiceCommand and EndServiceCommand have to come in
 * pairs.
 */
#include "desktop/ui/service_buttons.h"

#include "desktop/ui/user_dialogs.h"
#include "platform/elevation/elevation.h"
#include "platform/elevation/elevation_texts.h"
#include "platform/service_control/service_task.h"

#include <QApplication>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <exception>

namespace desktop {

namespace {

QToolButton *addHiddenButton(QToolBar &panel, const QString &name)
{
    auto *button = new QToolButton(&panel);
    button->setObjectName(name);
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setIcon(panel.style()->standardIcon(QStyle::SP_VistaShield));
    // A child of the panel outside its layout: hidden, yet enabled (a hidden toolbar action
    // would disable its widget).
    button->hide();
    return button;
}

// EndServiceCommand in every case, also when the task throws.
class ServiceCommandScope
{
public:
    explicit ServiceCommandScope(TServiceButtons &buttons)
        : buttons_(buttons)
    {
        buttons_.BeginServiceCommand();
    }
    ~ServiceCommandScope() { buttons_.EndServiceCommand(); }
    ServiceCommandScope(const ServiceCommandScope &) = delete;
    ServiceCommandScope &operator=(const ServiceCommandScope &) = delete;

private:
    TServiceButtons &buttons_;
};

} // namespace

TServiceButtons::TServiceButtons(QWidget &window, TUserDialogs &dialogs, ElevatedTask runElevated,
                                 QToolBar &panel)
    : QObject(&window)
    , window_(window)
    , dialogs_(dialogs)
    , runElevated_(std::move(runElevated))
    , button1_(addHiddenButton(panel, QStringLiteral("Button1")))
    , button2_(addHiddenButton(panel, QStringLiteral("Button2")))
{
    connect(button1_, &QToolButton::clicked, this, &TServiceButtons::Button1Click);
    connect(button2_, &QToolButton::clicked, this, &TServiceButtons::Button2Click);
    retranslate();
}

void TServiceButtons::retranslate()
{
    button1_->setText(tr("Start"));
    button2_->setText(tr("Stop"));
    const QString needsRoot = tr("Braucht Administratorrechte");
    button1_->setToolTip(needsRoot);
    button2_->setToolTip(needsRoot);
}

void TServiceButtons::Button1Click()
{
    runServiceCommand(startServiceTask);
}

void TServiceButtons::Button2Click()
{
    runServiceCommand(stopServiceTask);
}

void TServiceButtons::runServiceCommand(const QString &task)
{
    // Stands when no hook was given: the click then ends in the access-denied text instead of
    // passing silently.
    quint32 code = elevation::accessDenied;
    {
        // The inner block ends the busy state before the error box opens, so the box does not come
        // up under a wait cursor.
        const ServiceCommandScope busy(*this);
        try {
            if (runElevated_)
                code = runElevated_(task);
        } catch (const std::exception &) {
            // Keeps the exception out of Qt's event handling, which slots must not throw into.
            code = elevation::generalFailure;
        }
    }
    if (code != elevation::ok)
        dialogs_.error(&window_, elevation::errorText(code));
}

void TServiceButtons::BeginServiceCommand()
{
    window_.setCursor(Qt::WaitCursor);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    button1_->setEnabled(false);
    button2_->setEnabled(false);
    // Lets the cursor and the disabled buttons show before the hook, which may block the event
    // loop, is called.
    QApplication::processEvents();
}

void TServiceButtons::EndServiceCommand()
{
    window_.unsetCursor();
    // Pops the one entry that BeginServiceCommand pushed on the application's cursor stack;
    // without it the wait cursor would stay.
    QApplication::restoreOverrideCursor();
    button1_->setEnabled(true);
    button2_->setEnabled(true);
    QApplication::processEvents();
}

} // namespace desktop
