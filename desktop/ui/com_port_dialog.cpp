/*
 * Asks for a serial port and keeps its number for the caller. FindComPort can preselect an entry;
 * accept turns the chosen text into a number and closes the dialog only if that succeeds, after
 * which ComPortNr returns it.
 */
#include "desktop/ui/com_port_dialog.h"

#include "desktop/core/options/com_port_choice.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace desktop {

TdlgGetComPort::TdlgGetComPort(const QStringList &choices, QWidget *parent)
    : QDialog(parent)
    , ports_(new QComboBox(this))
{
    setWindowTitle(tr("Auswahl Com-Port"));
    ports_->addItems(choices);
    auto *buttons = new QDialogButtonBox(this);
    buttons->addButton(tr("&OK"), QDialogButtonBox::AcceptRole);
    buttons->addButton(tr("&Abbruch"), QDialogButtonBox::RejectRole);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(ports_);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &TdlgGetComPort::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &TdlgGetComPort::reject);
}

void TdlgGetComPort::FindComPort(int number)
{
    QStringList choices;
    for (int i = 0; i < ports_->count(); ++i)
        choices << ports_->itemText(i);
    // The qualifier is needed: the member of the same name hides the free function, which searches
    // the collected texts for the number.
    ports_->setCurrentIndex(desktop::FindComPort(choices, number));
}

void TdlgGetComPort::accept()
{
    // Cleared first, so an attempt that fails below leaves 0 and not the number of an earlier one.
    comPortNr_ = 0;
    if (ports_->currentIndex() < 0)
        return; // stays open
    const std::optional<int> number = ComPortNumber(ports_->currentText());
    if (!number)
        return;
    comPortNr_ = *number;
    QDialog::accept();
}

} // namespace desktop
