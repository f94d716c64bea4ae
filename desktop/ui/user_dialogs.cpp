/*
 * Shows the message boxes, the database chooser and the save dialog on the screen with Qt widgets.
 * information, error and warning go through showBox, which returns once the user has closed the
 * box; openInformation and openError go through openBox, which returns at once and reports the
 * closing through a callback. Both helpers share setUpBox, while confirm builds its own box
 * because it needs two buttons and the answer.
 */
#include "desktop/ui/user_dialogs.h"

#include "desktop/ui/choose_database_dialog.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>

namespace desktop {

namespace {

// Gives the free functions below a tr() with its own translation context. The texts are looked up
// at each call, so a box gets the language in force when it is built.
class DialogTexts
{
    Q_DECLARE_TR_FUNCTIONS(DialogTexts)

public:
    static QString ok() { return tr("OK"); }
    static QString yes() { return tr("&Ja"); }
    static QString no() { return tr("&Nein"); }
    static QString information() { return tr("Information"); }
    static QString error() { return tr("Fehler"); }
    static QString warning() { return tr("Warnung"); }
};

void setUpBox(QMessageBox &box)
{
    // Qt would otherwise guess the format and render a text that looks like HTML; this way tags
    // show as typed.
    box.setTextFormat(Qt::PlainText);
    box.addButton(DialogTexts::ok(), QMessageBox::AcceptRole);
}

void showBox(QWidget *parent, QMessageBox::Icon icon, const QString &title, const QString &text)
{
    QMessageBox box(icon, title, text, QMessageBox::NoButton, parent);
    setUpBox(box);
    box.exec();
}

// open(), not exec(): no nested event loop, the caller returns at once. The box deletes itself.
void openBox(QWidget *parent, QMessageBox::Icon icon, const QString &title, const QString &text,
             std::function<void()> closed)
{
    auto *box = new QMessageBox(icon, title, text, QMessageBox::NoButton, parent);
    box->setAttribute(Qt::WA_DeleteOnClose);
    setUpBox(*box);
    // An empty closed is allowed and simply connects nothing; calling an empty std::function would
    // throw.
    if (closed)
        QObject::connect(box, &QDialog::finished, box, [closed = std::move(closed)] { closed(); });
    box->open();
}

} // namespace

void TScreenDialogs::information(QWidget *parent, const QString &text)
{
    showBox(parent, QMessageBox::Information, DialogTexts::information(), text);
}

void TScreenDialogs::error(QWidget *parent, const QString &text)
{
    QApplication::beep();
    showBox(parent, QMessageBox::Critical, DialogTexts::error(), text);
}

void TScreenDialogs::warning(QWidget *parent, const QString &text)
{
    QApplication::beep();
    showBox(parent, QMessageBox::Warning, DialogTexts::warning(), text);
}

bool TScreenDialogs::confirm(QWidget *parent, const QString &text)
{
    QMessageBox box(QMessageBox::Warning, DialogTexts::warning(), text, QMessageBox::NoButton,
                    parent);
    box.setTextFormat(Qt::PlainText);
    QPushButton *yes = box.addButton(DialogTexts::yes(), QMessageBox::YesRole);
    QPushButton *no = box.addButton(DialogTexts::no(), QMessageBox::NoRole);
    // Return answers No, so a hasty key press confirms nothing. Escape also ends without yes being
    // the clicked button, which gives false.
    box.setDefaultButton(no);
    box.exec();
    return box.clickedButton() == yes;
}

std::optional<int> TScreenDialogs::chooseDatabase(QWidget *parent, const QStringList &files,
                                                  std::optional<int> remembered)
{
    // The dialog gets this object too, so that it can raise its own messages through the same
    // interface.
    TdlgChooseDatabase dialog(files, remembered, *this, parent);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.selectedIndex();
}

QString TScreenDialogs::saveFileName(QWidget *parent, const QString &title, const QString &filter,
                                     const QString &defaultSuffix, const QString &proposedName)
{
    QFileDialog dialog(parent, title, QString(), filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // Added only to a name typed without a suffix: with "csv", "Werte" comes back as "Werte.csv",
    // while "Werte.xlsx" stays as it is.
    dialog.setDefaultSuffix(defaultSuffix);
    if (!proposedName.isEmpty())
        dialog.selectFile(proposedName);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().first();
}

void TScreenDialogs::openInformation(QWidget *parent, const QString &text,
                                     std::function<void()> closed)
{
    openBox(parent, QMessageBox::Information, DialogTexts::information(), text, std::move(closed));
}

void TScreenDialogs::openError(QWidget *parent, const QString &text, std::function<void()> closed)
{
    QApplication::beep();
    openBox(parent, QMessageBox::Critical, DialogTexts::error(), text, std::move(closed));
}

} // namespace desktop
