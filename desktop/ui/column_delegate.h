#pragma once

#include "desktop/core/options/row_edit_model.h"

#include <QStyledItemDelegate>

namespace desktop {

// Editors by the model's column kinds: whole numbers within the column's range, "0.00" and
// "0.000" numbers, a list for choices, a colour dialog for colours, texts with their length.
// A cell shows its stored value as stored (precision, NULL) and is written back only when the
// user changed it; only a typed value is checked. An emptied number of a nullable column is
// NULL.
class TColumnDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    TColumnDelegate(const TRowEditModel &model, QObject *parent = nullptr);

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model,
                      const QModelIndex &index) const override;
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;

private:
    const TRowEditModel &model_;
};

} // namespace desktop
