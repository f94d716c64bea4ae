#include "desktop/settings_editor/ui/settings_cell_delegate.h"

#include "desktop/settings_editor/core/settings_table.h"
#include "desktop/settings_editor/core/settings_table_model.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QSpinBox>
#include <QTimeEdit>

namespace settings_editor {

namespace {

CellKind kindOf(const QModelIndex &index)
{
    return static_cast<CellKind>(index.data(SettingsTableModel::KindRole).toInt());
}

} // namespace

QWidget *SettingsCellDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                                            const QModelIndex &index) const
{
    const QStringList items = index.data(SettingsTableModel::ItemsRole).toStringList();
    const QVariant min = index.data(SettingsTableModel::MinimumRole);
    const QVariant max = index.data(SettingsTableModel::MaximumRole);
    switch (kindOf(index)) {
    case CellKind::Time: {
        auto *edit = new QTimeEdit(parent);
        edit->setDisplayFormat(QStringLiteral("HH:mm"));
        return edit;
    }
    case CellKind::Float: {
        auto *spin = new QDoubleSpinBox(parent);
        spin->setDecimals(index.data(SettingsTableModel::DecimalsRole).toInt());
        spin->setRange(min.isValid() ? min.toDouble() : -1e9, max.isValid() ? max.toDouble() : 1e9);
        return spin;
    }
    case CellKind::Text: {
        auto *edit = new QLineEdit(parent);
        const int length = index.data(SettingsTableModel::MaxLengthRole).toInt();
        if (length > 0) {
            edit->setMaxLength(length);
        }
        return edit;
    }
    case CellKind::Byte:
    case CellKind::Socket:
    case CellKind::Percent:
        if (!items.isEmpty()) {
            auto *combo = new QComboBox(parent);
            combo->addItems(items);
            combo->setMaxVisibleItems(20);
            return combo;
        } else {
            auto *spin = new QSpinBox(parent);
            const int top = kindOf(index) == CellKind::Socket ? 16 : 255;
            spin->setRange(min.isValid() ? min.toInt() : 0, max.isValid() ? max.toInt() : top);
            return spin;
        }
    default:
        return QStyledItemDelegate::createEditor(parent, option, index);
    }
}

void SettingsCellDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    if (auto *combo = qobject_cast<QComboBox *>(editor)) {
        combo->setCurrentIndex(index.data(Qt::EditRole).toInt());
        return;
    }
    QStyledItemDelegate::setEditorData(editor, index);
}

void SettingsCellDelegate::setModelData(QWidget *editor, QAbstractItemModel *model,
                                        const QModelIndex &index) const
{
    if (auto *combo = qobject_cast<QComboBox *>(editor)) {
        model->setData(index, combo->currentIndex());
        return;
    }
    QStyledItemDelegate::setModelData(editor, model, index);
}

} // namespace settings_editor
