#pragma once

#include <QStyledItemDelegate>

// Editors for the settings grids from the column's description: value lists as combos, numbers
// and times ("HH:mm:ss", durations beyond 24 hours) as text fields. A cell shows its stored
// value as stored and is written back only when the user changed it; only a typed value is
// checked against the column's range and format.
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
