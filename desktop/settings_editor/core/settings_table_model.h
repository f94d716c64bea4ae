#pragma once

#include "desktop/settings_editor/core/settings_table.h"

#include <QAbstractTableModel>

// A SettingsTable as an item model for the editor's grids. Display texts follow the column
// (value lists, socket names, times as HH:mm:ss, fixed decimals); edits are checked against the
// column's range before they reach the table. The edit role gives the stored value itself
// (times as fractions of a day), so that an editor can show it as stored.
namespace settings_editor {

class SocketPercents;

class SettingsTableModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum Role
    {
        KindRole = Qt::UserRole + 1,
        MinimumRole,
        MaximumRole,
        DecimalsRole,
        ItemsRole,
        MaxLengthRole,
    };

    explicit SettingsTableModel(QObject *parent = nullptr);

    // The table is the caller's and must outlive the model or be replaced first.
    void setTable(SettingsTable *table);
    SettingsTable *table() const { return m_table; }
    // The working socket percentages that this table's rows share with the other tables (the
    // caller's, outliving the model; null for none).
    void setSockets(SocketPercents *sockets);
    // Outside edit mode nothing is editable.
    void setEditable(bool editable);
    bool isEditable() const { return m_editable; }
    // Whether column `column` is shown on the given programming level.
    bool columnShown(int column, bool expertLevel) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

    // The text a cell shows, for views and for printing.
    static QString displayText(const ColumnSpec &column, const QVariant &value);
    // The value after the column's checks, or nothing when it does not fit.
    static std::optional<QVariant> acceptedValue(const ColumnSpec &column, const QVariant &value);

signals:
    // A user's edit reached the table (labels included).
    void edited(int row, int column);

private:
    SettingsTable *m_table = nullptr;
    SocketPercents *m_sockets = nullptr;
    bool m_editable = false;
};

} // namespace settings_editor
