#include "desktop/ui/charts/chart_questions.h"

#include <QApplication>
#include <QFontMetrics>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>

namespace desktop {

bool TScreenChartQuestions::confirm(QWidget *parent, const QString &text)
{
    return QMessageBox::question(parent, QApplication::applicationDisplayName(), text) ==
           QMessageBox::Yes;
}

std::optional<QString> TScreenChartQuestions::askText(QWidget *parent, const QString &caption,
                                                      const QString &prompt, int maxLength)
{
    QInputDialog dialog(parent);
    dialog.setWindowTitle(caption);
    dialog.setLabelText(prompt);
    dialog.setInputMode(QInputDialog::TextInput);
    // The caption names the instant the comment goes to: the title bar shows all of it, with
    // room for the window manager's icon and buttons and a bold title font up to twice the
    // size of ours (a window manager elides a caption that does not fit). The dialog takes
    // its size from its layout: the field makes it wide.
    constexpr int titleBarRoom = 160;
    QFont titleFont = dialog.font();
    titleFont.setBold(true);
    if (titleFont.pointSizeF() > 0)
        titleFont.setPointSizeF(titleFont.pointSizeF() * 2);
    else
        titleFont.setPixelSize(titleFont.pixelSize() * 2);
    const int title = QFontMetrics(titleFont).horizontalAdvance(caption);
    if (auto *edit = dialog.findChild<QLineEdit *>()) {
        edit->setMaxLength(maxLength);
        edit->setMinimumWidth(title + titleBarRoom);
    }
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.textValue();
}

void TScreenChartQuestions::error(QWidget *parent, const QString &text)
{
    QApplication::beep();
    QMessageBox box(QMessageBox::Critical, QApplication::applicationDisplayName(), text,
                    QMessageBox::Ok, parent);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

} // namespace desktop
