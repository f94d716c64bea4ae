#pragma once

#include <QStyledItemDelegate>

// Editors for the settings grids from the column's description: value lists as combos,
// numbers as spin boxes within the column's range, times as time edits.
namespace settings_editor {

class SettingsCellDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model,
                      const QModelIndex &index) const override;
};

} // namespace settings_editor
