/*
 * Edits grid cells according to what the model's roles say about the column. createEditor picks
 * the widget, setEditorData fills it and attaches a check for typed text, and setModelData writes
 * the result back through the model. The three must agree on the widget per kind: a combo for
 * value lists, a line edit for other known kinds, and the base class for the rest.
 */
#include "desktop/settings_editor/ui/settings_cell_delegate.h"

#include "desktop/cells/cell_editors.h"
#include "desktop/cells/number_text.h"
#include "desktop/settings_editor/core/settings_table.h"
#include "desktop/settings_editor/core/settings_table_model.h"
#include "desktop/settings_editor/core/time_text.h"

#include <QComboBox>
#include <QLineEdit>
#include <QRegularExpression>

namespace settings_editor {

namespace {

using namespace desktop::cells;

CellKind kindOf(const QModelIndex &index)
{
    return static_cast<CellKind>(index.data(SettingsTableModel::KindRole).toInt());
}

std::optional<double> optionalNumber(const QVariant &value)
{
    return value.isValid() ? std::optional(value.toDouble()) : std::nullopt;
}

// The typed number rule of a number cell: the column's decimals and range; bytes, sockets and
// percentages are whole numbers within their field.
NumberRule numberRule(const QModelIndex &index)
{
    NumberRule rule;
    rule.minimum = optionalNumber(index.data(SettingsTableModel::MinimumRole));
    rule.maximum = optionalNumber(index.data(SettingsTableModel::MaximumRole));
    if (kindOf(index) == CellKind::Float) {
        // A column without a fixed format shows up to seven significant digits.
        const QVariant decimals = index.data(SettingsTableModel::DecimalsRole);
        rule.decimals = decimals.isValid() ? decimals.toInt() : 7;
    } else {
        // The column's range can only narrow the field's own: a byte column with maximum 300 is
        // held to 255, one with 100 keeps 100, and a socket without a maximum gets 16.
        rule.minimum = std::max(rule.minimum.value_or(0.0), 0.0);
        const double top = kindOf(index) == CellKind::Socket ? 16 : 255;
        rule.maximum = std::min(rule.maximum.value_or(top), top);
    }
    return rule;
}

// Tells apart what can never become a time from what is not one yet, so the user can type step by
// step: "12:" is Intermediate, "12:345" is Invalid, and "12:30" is Acceptable if the maximum
// allows it.
QValidator::State checkTime(const QString &text, std::optional<double> maximum)
{
    static const QRegularExpression typing(QStringLiteral("^\\s*\\d{0,6}(:\\d{0,2}){0,2}\\s*$"));
    if (!typing.match(text).hasMatch()) {
        return QValidator::Invalid;
    }
    const std::optional<double> fraction = ReadDayFraction(text);
    // The half second absorbs rounding in the stored maximum. With a maximum of 0.5, 12:00:00
    // passes and 12:00:01, a full second above, does not. A time that is too late stays
    // Intermediate, so it can still be corrected.
    if (!fraction || (maximum && *fraction > *maximum + 0.5 / 86400.0)) {
        return QValidator::Intermediate;
    }
    return QValidator::Acceptable;
}

} // namespace

QWidget *SettingsCellDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                                            const QModelIndex &index) const
{
    const QStringList items = index.data(SettingsTableModel::ItemsRole).toStringList();
    switch (kindOf(index)) {
    case CellKind::Byte:
    case CellKind::Socket:
    case CellKind::Percent:
        // Without a value list these kinds are typed as numbers and fall through to the line edit.
        if (!items.isEmpty()) {
            QComboBox *combo = NewChoiceEditor(parent, items);
            combo->setMaxVisibleItems(20);
            return combo;
        }
        [[fallthrough]];
    case CellKind::Time:
    case CellKind::Float:
    case CellKind::Text: {
        auto *edit = new QLineEdit(parent);
        // Reads as 0 when the column names no length, and the text is then not limited.
        const int length = index.data(SettingsTableModel::MaxLengthRole).toInt();
        if (kindOf(index) == CellKind::Text && length > 0) {
            edit->setMaxLength(length);
        }
        return edit;
    }
    default:
        return QStyledItemDelegate::createEditor(parent, option, index);
    }
}

void SettingsCellDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    const QVariant stored = index.data(Qt::EditRole);
    if (auto *combo = qobject_cast<QComboBox *>(editor)) {
        // Without a stored value -1 is passed, since 0 is the position of a real list item.
        ShowStored(combo, stored.isValid() ? stored.toInt() : -1);
        return;
    }
    auto *edit = qobject_cast<QLineEdit *>(editor);
    if (!edit) {
        QStyledItemDelegate::setEditorData(editor, index);
        return;
    }
    const QLocale c = QLocale::c();
    switch (kindOf(index)) {
    case CellKind::Text:
        ShowStored(edit, stored.toString(), {});
        break;
    case CellKind::Time: {
        const std::optional<double> maximum =
            optionalNumber(index.data(SettingsTableModel::MaximumRole));
        // An empty cell stays empty; DayFractionText(0) would show it as midnight. The check
        // captures the maximum by value, because it is used after this method has returned.
        ShowStored(edit, stored.isNull() ? QString() : DayFractionText(stored.toDouble()),
                   [maximum](const QString &text) { return checkTime(text, maximum); });
        break;
    }
    default: {
        const NumberRule rule = numberRule(index);
        // Is 0 for a Float column without fixed decimals, while the rule for typed text then
        // carries 7. Stored and typed text are deliberately fed from separate numbers.
        const int shownDecimals = index.data(SettingsTableModel::DecimalsRole).toInt();
        const QString text = stored.isNull()
                                 ? QString()
                                 : StoredNumberText(stored.toDouble(), shownDecimals,
                                                    kindOf(index) == CellKind::Float, c);
        ShowStored(edit, text,
                   [rule, c](const QString &typed) { return CheckNumber(typed, rule, c); });
        break;
    }
    }
}

void SettingsCellDelegate::setModelData(QWidget *editor, QAbstractItemModel *model,
                                        const QModelIndex &index) const
{
    if (!UserChanged(editor)) {
        return; // left without a change: the stored value stays, bytes and all
    }
    if (auto *combo = qobject_cast<QComboBox *>(editor)) {
        // Writes the position, which is the stored value, and not the text: a list such as
        // Wochentag has the same text at two positions.
        model->setData(index, combo->currentIndex());
        return;
    }
    auto *edit = qobject_cast<QLineEdit *>(editor);
    if (!edit) {
        QStyledItemDelegate::setModelData(editor, model, index);
        return;
    }
    switch (kindOf(index)) {
    case CellKind::Text:
        model->setData(index, edit->text());
        break;
    case CellKind::Time:
        // Text that is not a complete time is dropped, and the model keeps its old value.
        if (const std::optional<double> fraction = ReadDayFraction(edit->text())) {
            model->setData(index, *fraction); // the model checks the range
        }
        break;
    default:
        // Asks the validator attached to the field, so a number outside the rule never reaches the
        // model.
        if (edit->hasAcceptableInput()) {
            if (const std::optional<double> number = ReadNumber(edit->text(), QLocale::c())) {
                // Float columns receive a double; the whole-number kinds receive an int, rounded
                // to the nearest.
                model->setData(index, kindOf(index) == CellKind::Float
                                          ? QVariant(*number)
                                          : QVariant(static_cast<int>(std::lround(*number))));
            }
        }
        break;
    }
}

} // namespace settings_editor
