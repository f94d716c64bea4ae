/*
 * Supplies the cell editors for a table whose columns are described by the row edit model. For an
 * edited cell, createEditor picks the widget by column kind, setEditorData fills it from the
 * stored value, and setModelData writes it back if the user changed it. The last two recognise the
 * editor by its widget type and use the column kind to tell texts from numbers. Colours bypass
 * this path: editorEvent opens a dialog and writes the result itself.
 */
#include "desktop/ui/column_delegate.h"

#include "desktop/cells/cell_editors.h"
#include "desktop/cells/number_text.h"
#include "platform/firebird/statement.h"

#include <QCalendarWidget>
#include <QColorDialog>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QEvent>
#include <QLineEdit>
#include <QLocale>
#include <cmath>
#include <limits>

namespace desktop {

// The model is held by reference and must outlive the delegate. The methods use index.column()
// directly as a position in model_.columns(), so the indexes of the view must have the same column
// order.
TColumnDelegate::TColumnDelegate(const TRowEditModel &model, QObject *parent)
    : QStyledItemDelegate(parent)
    , model_(model)
{}

namespace {

using namespace cells;

// Builds the check for typed numbers: decimals, lower limit, upper limit, and whether the column
// is nullable. An Integer column passes false for the last one whatever its spec says; Number2
// gets 2 decimals, and the remaining kind 3.
NumberRule numberRule(const ColumnSpec &spec)
{
    if (spec.kind == ColumnKind::Integer)
        return {0, spec.minimum, spec.maximum, false};
    NumberRule rule{spec.kind == ColumnKind::Number2 ? 2 : 3, std::nullopt, std::nullopt,
                    spec.nullable};
    // The value is edited as a double, but a single-precision column holds at most about 3.4e38 in
    // either direction. The lower limit is the negated max(), because min() of a float is its
    // smallest positive normal value.
    if (spec.single) {
        rule.minimum = -double(std::numeric_limits<float>::max());
        rule.maximum = double(std::numeric_limits<float>::max());
    }
    return rule;
}

} // namespace

QWidget *TColumnDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                                       const QModelIndex &index) const
{
    const ColumnSpec &spec = model_.columns().at(index.column());
    switch (spec.kind) {
    case ColumnKind::Integer:
    case ColumnKind::Number2:
    case ColumnKind::Number3: {
        auto *line = new QLineEdit(parent);
        line->setAlignment(Qt::AlignRight);
        return line;
    }
    case ColumnKind::Choice:
        return NewChoiceEditor(parent, spec.choices);
    case ColumnKind::Text: {
        auto *line = new QLineEdit(parent);
        // A maxLength of 0 or less leaves the line edit at Qt's default limit.
        if (spec.maxLength > 0)
            line->setMaxLength(spec.maxLength);
        return line;
    }
    case ColumnKind::DateTime: {
        auto *when = new QDateTimeEdit(parent);
        when->setDisplayFormat(QLocale().dateFormat(QLocale::ShortFormat) +
                               QStringLiteral(" HH:mm:ss"));
        // Must come before calendarWidget(), which returns null while the popup is off.
        when->setCalendarPopup(true);
        when->calendarWidget()->setVerticalHeaderFormat(QCalendarWidget::ISOWeekNumbers);
        return when;
    }
    // No editor widget opens for these kinds; a colour is changed through editorEvent instead.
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
    const ColumnSpec &spec = model_.columns().at(index.column());
    const QVariant value = index.data(Qt::EditRole);
    if (auto *list = qobject_cast<QComboBox *>(editor)) {
        // The stored value of a choice is its position in the list: 0 shows the first entry. NULL
        // becomes -1, which leaves the combo box without a selection.
        ShowStored(list, fb::isNull(value) ? -1 : value.toInt());
    } else if (auto *when = qobject_cast<QDateTimeEdit *>(editor)) {
        ShowStored(when, value.toDateTime());
    } else if (auto *line = qobject_cast<QLineEdit *>(editor)) {
        if (spec.kind == ColumnKind::Text) {
            ShowStored(line, fb::isNull(value) ? QString() : value.toString(), {});
            return;
        }
        const NumberRule rule = numberRule(spec);
        const QLocale locale;
        const QString shown =
            fb::isNull(value) ? QString()
                              : StoredNumberText(value.toDouble(), rule.decimals, false, locale);
        // Rule and locale are captured by value, so the check stays usable after this call has
        // returned.
        ShowStored(line, shown, [rule, locale](const QString &typed) {
            return CheckNumber(typed, rule, locale);
        });
    } else {
        QStyledItemDelegate::setEditorData(editor, index);
    }
}

void TColumnDelegate::setModelData(QWidget *editor, QAbstractItemModel *model,
                                   const QModelIndex &index) const
{
    if (!UserChanged(editor))
        return; // left without a change: the stored value stays as it is, NULL included
    const ColumnSpec &spec = model_.columns().at(index.column());
    if (auto *list = qobject_cast<QComboBox *>(editor)) {
        // Writes the position, not the text, matching what setEditorData reads.
        model->setData(index, list->currentIndex());
    } else if (auto *when = qobject_cast<QDateTimeEdit *>(editor)) {
        model->setData(index, when->dateTime());
    } else if (auto *line = qobject_cast<QLineEdit *>(editor)) {
        if (spec.kind == ColumnKind::Text) {
            // An emptied text is written as an empty string, unlike an emptied number, which
            // becomes a null value.
            model->setData(index, line->text());
        } else if (line->hasAcceptableInput()) {
            // Reached only with acceptable input; otherwise nothing is written and the model keeps
            // its value. The text is read with the same default locale that formatted it. For an
            // Integer column the double is rounded to the nearest whole number, so 2.9999999 would
            // give 3, where a plain cast would give 2.
            const std::optional<double> number = ReadNumber(line->text(), QLocale());
            if (!number)
                model->setData(index, QVariant::fromValue(nullptr)); // emptied
            else if (spec.kind == ColumnKind::Integer)
                model->setData(index, int(std::lround(*number)));
            else
                model->setData(index, *number);
        }
    } else {
        QStyledItemDelegate::setModelData(editor, model, index);
    }
}

bool TColumnDelegate::editorEvent(QEvent *event, QAbstractItemModel *model,
                                  const QStyleOptionViewItem &option, const QModelIndex &index)
{
    if (event->type() == QEvent::MouseButtonDblClick &&
        model_.columns().at(index.column()).kind == ColumnKind::Colour) {
        // A stored value outside the RGB range ("none", a system colour) shows as its RGB part:
        // only another colour is written, so OK on the colour shown keeps the stored value.
        const QColor shown = ColourFromStored(index.data(Qt::EditRole).toInt());
        const QColor chosen = QColorDialog::getColor(shown, nullptr, tr("Farbe"));
        // A cancelled dialog returns an invalid colour. Both sides of the comparison go through
        // StoredFromColour, so they are compared in the form that would be written.
        if (chosen.isValid() && StoredFromColour(chosen) != StoredFromColour(shown))
            model->setData(index, StoredFromColour(chosen));
        // Marks the double click as handled, also when nothing was written, so the base class does
        // not process it as well.
        return true;
    }
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}

} // namespace desktop
