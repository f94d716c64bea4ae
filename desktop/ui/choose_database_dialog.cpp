/*
 * Lets the user pick one entry from a list of database files and reports it as an index into that
 * list. The constructor preselects an entry, btnOkClick closes the dialog only while selectedIndex
 * has a value, and the caller reads the same method afterwards.
 */
#include "desktop/ui/choose_database_dialog.h"

#include "desktop/ui/user_dialogs.h"

#include <QDialogButtonBox>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace desktop {

TdlgChooseDatabase::TdlgChooseDatabase(const QStringList &files, std::optional<int> remembered,
                                       TUserDialogs &dialogs, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
    , list_(new QListWidget(this))
    , dialogs_(dialogs)
{
    setWindowTitle(tr("Datenbank auswählen"));
    list_->addItems(files);
    // Without a remembered index the first entry is preselected. A remembered 5 in a list of 3
    // files, or an empty list, ends at row -1.
    const int index = remembered.value_or(0);
    if (index >= 0 && index < list_->count())
        list_->setCurrentRow(index);
    else
        list_->setCurrentRow(-1);

    auto *buttons = new QDialogButtonBox(this);
    QPushButton *ok = buttons->addButton(tr("&OK"), QDialogButtonBox::AcceptRole);
    buttons->addButton(tr("&Abbruch"), QDialogButtonBox::RejectRole);
    // OK runs btnOkClick instead of accept, so the dialog can stay open after the warning.
    connect(ok, &QPushButton::clicked, this, &TdlgChooseDatabase::btnOkClick);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(list_);
    layout->addWidget(buttons);
    resize(520, 240);
}

std::optional<int> TdlgChooseDatabase::selectedIndex() const
{
    const int row = list_->currentRow();
    // A list can have a current row that is not selected, for example after Ctrl+click on it, so
    // the row number alone does not prove a choice.
    if (row < 0 || !list_->currentItem() || !list_->currentItem()->isSelected())
        return std::nullopt;
    return row;
}

void TdlgChooseDatabase::btnOkClick()
{
    if (!selectedIndex()) {
        dialogs_.warning(this, tr("Bitte wählen sie eine Datenbank aus!"));
        return;
    }
    accept();
}

} // namespace desktop
