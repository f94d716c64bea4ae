#pragma once

#include "desktop/settings_editor/core/settings_table_model.h"

#include <QAbstractItemModel>
#include <vector>

// The light functions as master rows with their twelve switching points as detail rows
// beneath them (points whose VorgangKopf is the function's Vorgang). The columns are the
// function's, then the point's after its numbers; the point's number stands under "Vorgang".
// Cells are served by one table model per table, so both roads check and keep values alike.
namespace settings_editor {

class LightFunctionModel : public QAbstractItemModel
{
    Q_OBJECT

public:
    explicit LightFunctionModel(QObject *parent = nullptr);

    // The tables are the caller's and must outlive the model or be replaced first.
    void setTables(SettingsTable *functions, SettingsTable *points);
    void setEditable(bool editable);
    bool columnShown(int column, bool expertLevel) const;

    SettingsTableModel &functionModel() { return m_functions; }
    SettingsTableModel &pointModel() { return m_points; }
    // The row of the function table, or of the point table for a detail row; -1 for none.
    int tableRow(const QModelIndex &index) const;
    bool isPoint(const QModelIndex &index) const;

    QModelIndex index(int row, int column, const QModelIndex &parent = {}) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

    // Which column of the point table a column shows; -1 where points show nothing.
    int pointColumn(int column) const;

signals:
    // A user's edit reached one of the tables (labels included).
    void edited();

private:
    // The cell of the inner model behind `index`; invalid where the row shows nothing.
    QModelIndex source(const QModelIndex &index) const;
    int functionColumns() const;

    SettingsTableModel m_functions;
    SettingsTableModel m_points;
    std::vector<std::vector<int>> m_pointRows; // per function row: its rows in the point table
};

} // namespace settings_editor
