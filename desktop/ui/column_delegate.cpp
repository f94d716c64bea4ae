#include "desktop/ui/column_delegate.h"

#include <QCalendarWidget>
#include <QColorDialog>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDoubleSpinBox>
#include <QEvent>
#include <QLineEdit>
#include <QLocale>
#include <QSpinBox>

namespace desktop {

TColumnDelegate::TColumnDelegate(const TRowEditModel &model, QObject *parent)
    : QStyledItemDelegate(parent)
    , model_(model)
{}

QWidget *TColumnDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                                       const QModelIndex &index) const
{
    const ColumnSpec &spec = model_.columns().at(index.column());
    switch (spec.kind) {
    case ColumnKind::Integer: {
        auto *spin = new QSpinBox(parent);
        spin->setRange(spec.minimum, spec.maximum);
        return spin;
    }
    case ColumnKind::Number2:
    case ColumnKind::Number3: {
        auto *spin = new QDoubleSpinBox(parent);
        spin->setDecimals(spec.kind == ColumnKind::Number2 ? 2 : 3);
        spin->setRange(-1e9, 1e9);
        return spin;
    }
    case ColumnKind::Choice: {
        auto *list = new QComboBox(parent);
        list->addItems(spec.choices);
        return list;
    }
    case ColumnKind::Text: {
        auto *line = new QLineEdit(parent);
        if (spec.maxLength > 0)
            line->setMaxLength(spec.maxLength);
        return line;
    }
    case ColumnKind::DateTime: {
        auto *when = new QDateTimeEdit(parent);
        when->setDisplayFormat(QLocale().dateFormat(QLocale::ShortFormat) +
                               QStringLiteral(" HH:mm:ss"));
        when->setCalendarPopup(true);
        when->calendarWidget()->setVerticalHeaderFormat(QCalendarWidget::ISOWeekNumbers);
        return when;
    }
    case ColumnKind::Colour:
    case ColumnKind::Picture:
    case ColumnKind::Check:
    case ColumnKind::ReadOnly:
        return nullptr;
    }
    return QStyledItemDelegate::createEditor(parent, option, index);
}

void TColumnDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    const QVariant value = index.data(Qt::EditRole);
    if (auto *spin = qobject_cast<QSpinBox *>(editor))
        spin->setValue(value.toInt());
    else if (auto *number = qobject_cast<QDoubleSpinBox *>(editor))
        number->setValue(value.toDouble());
    else if (auto *list = qobject_cast<QComboBox *>(editor))
        list->setCurrentIndex(value.toInt());
    else if (auto *line = qobject_cast<QLineEdit *>(editor))
        line->setText(value.toString());
    else
        QStyledItemDelegate::setEditorData(editor, index);
}

void TColumnDelegate::setModelData(QWidget *editor, QAbstractItemModel *model,
                                   const QModelIndex &index) const
{
    if (auto *spin = qobject_cast<QSpinBox *>(editor))
        model->setData(index, spin->value());
    else if (auto *number = qobject_cast<QDoubleSpinBox *>(editor))
        model->setData(index, number->value());
    else if (auto *list = qobject_cast<QComboBox *>(editor))
        model->setData(index, list->currentIndex());
    else if (auto *line = qobject_cast<QLineEdit *>(editor))
        model->setData(index, line->text());
    else
        QStyledItemDelegate::setModelData(editor, model, index);
}

bool TColumnDelegate::editorEvent(QEvent *event, QAbstractItemModel *model,
                                  const QStyleOptionViewItem &option, const QModelIndex &index)
{
    if (event->type() == QEvent::MouseButtonDblClick &&
        model_.columns().at(index.column()).kind == ColumnKind::Colour) {
        const QColor chosen = QColorDialog::getColor(
            ColourFromStored(index.data(Qt::EditRole).toInt()), nullptr, tr("Farbe"));
        if (chosen.isValid())
            model->setData(index, StoredFromColour(chosen));
        return true;
    }
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}

} // namespace desktop
