#pragma once

#include <QAbstractItemView>
#include <QApplication>
#include <QColorDialog>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <optional>

// Drives a colour cell as a user does: a double-click on the cell's rectangle opens the colour
// picker; the user picks a colour or keeps the one it shows, then presses OK or Cancel.
namespace colour_picker_driver {

struct Answer
{
    std::optional<QColor> choose; // none: keep the colour the picker came up with
    QDialogButtonBox::StandardButton button = QDialogButtonBox::Ok;
};

// The colour the picker showed when it came up; none when no picker with the button came up.
inline std::optional<QColor> pickColour(QAbstractItemView &view, const QModelIndex &index,
                                        const Answer &answer = {})
{
    std::optional<QColor> shown;
    // The picker runs its own event loop inside the double-click: answer it from a timer.
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto *picker = qobject_cast<QColorDialog *>(QApplication::activeModalWidget());
        if (picker == nullptr || !picker->isVisible())
            return;
        poll.stop();
        auto *buttons = picker->findChild<QDialogButtonBox *>();
        QPushButton *button = buttons != nullptr ? buttons->button(answer.button) : nullptr;
        if (button == nullptr) {
            picker->reject(); // no button to press: report no picker rather than hang
            return;
        }
        shown = picker->currentColor();
        if (answer.choose)
            picker->setCurrentColor(*answer.choose);
        QTest::mouseClick(button, Qt::LeftButton);
    });
    poll.start();
    view.scrollTo(index);
    // A widget gets a double-click as a click followed by the double-click event.
    const QPoint cell = view.visualRect(index).center();
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, cell);
    QTest::mouseDClick(view.viewport(), Qt::LeftButton, {}, cell);
    poll.stop();
    // The window manager gives the activation back to the window under the picker.
    if (QApplication::activeWindow() != view.window()) {
        view.window()->activateWindow();
        if (!QTest::qWaitForWindowActive(view.window()))
            return std::nullopt;
    }
    QApplication::processEvents();
    return shown;
}

} // namespace colour_picker_driver
