/*
 * Keeps a list of tickable entries that are identified by the tag stored with each, not by row or
 * text. FillCheckBoxList() builds the entries, which setChoice() and choice() then translate to
 * and from lists of tags.
 */
#include "desktop/ui/charts/choice_list.h"

#include <QSignalBlocker>

namespace desktop {

namespace {

constexpr int tagRole = Qt::UserRole + 1;

} // namespace

TChoiceList::TChoiceList(QWidget *parent)
    : QListWidget(parent)
{
    setObjectName(QStringLiteral("ccbChooseValues"));
    setMaximumHeight(90);
}

void TChoiceList::FillCheckBoxList(const QList<charts::ChartInput> &inputs)
{
    // Covers clearing as well as filling.
    const QSignalBlocker block(this);
    clear();
    for (const charts::ChartInput &in : inputs) {
        auto *entry = new QListWidgetItem(in.longText(), this);
        entry->setData(tagRole, in.tag());
        entry->setToolTip(in.shortText());
        entry->setFlags(entry->flags() | Qt::ItemIsUserCheckable);
        entry->setCheckState(Qt::Unchecked);
    }
}

// Signals are not blocked here: each entry whose tick changes reports it. Tags without an entry
// are ignored.
void TChoiceList::setChoice(const QList<int> &tags)
{
    for (int i = 0; i < count(); ++i) {
        QListWidgetItem *entry = item(i);
        entry->setCheckState(tags.contains(entry->data(tagRole).toInt()) ? Qt::Checked
                                                                         : Qt::Unchecked);
    }
}

// The tags come in list order, whatever order setChoice() was given.
QList<int> TChoiceList::choice() const
{
    QList<int> tags;
    for (int i = 0; i < count(); ++i) {
        const QListWidgetItem *entry = item(i);
        if (entry->checkState() == Qt::Checked)
            tags << entry->data(tagRole).toInt();
    }
    return tags;
}

} // namespace desktop
