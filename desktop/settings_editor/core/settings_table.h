#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>
#include <optional>
#include <vector>

// One table of the settings editor as plain data: column descriptions and rows of cells.
// Every cell remembers the value it was decoded with, so the encoder writes back only what the
// user changed and an unedited cell keeps the bytes it came from (erased memory reads as NaN).
namespace settings_editor {

enum class CellKind
{
    Number,  // read-only small integer (row numbers)
    Text,    // label, saved apart from the image
    Byte,    // small integer, combo when the column has items
    Socket,  // socket number 0..16, shown by the device's socket names
    Time,    // fraction of one day
    Float,   // Single
    Percent, // 0..100 in the socket table or the element
    Date,    // display only
};

struct ColumnSpec
{
    QString name;
    QString caption;
    CellKind kind = CellKind::Byte;
    bool visible = true;
    bool readOnly = false;
    bool expert = false;       // shown only on programming level "Experte"
    QString format;            // "0.00" and friends, empty for no fixed format
    std::optional<double> min; // the range the column's editor accepts
    std::optional<double> max;
    QStringList items; // value list of a combo column, indexed by the stored value
    int maxLength = 0; // text columns
    // A value kept in the socket table: the field at socketField of the entry that the column
    // socketOf of the same row names.
    QString socketOf;
    int socketField = 0;
};

struct Cell
{
    QVariant original;
    QVariant value;
    bool edited = false;
    // The bytes hold no number (erased memory): shown as 0, and any typed value is an edit.
    bool notANumber = false;
};

class SettingsTable
{
public:
    SettingsTable() = default;
    explicit SettingsTable(std::vector<ColumnSpec> columns);

    const std::vector<ColumnSpec> &columns() const { return m_columns; }
    std::vector<ColumnSpec> &columns() { return m_columns; }
    int columnCount() const { return static_cast<int>(m_columns.size()); }
    int rowCount() const { return static_cast<int>(m_rows.size()); }
    std::optional<int> columnIndex(const QString &name) const;
    const ColumnSpec &column(const QString &name) const;
    ColumnSpec &column(const QString &name);

    // Appends a row whose cells hold `values` (missing ones stay empty) as decoded; a number
    // that is not finite becomes 0 marked notANumber.
    void appendRow(const QVariantList &values);

    const Cell &cell(int row, int column) const { return m_rows.at(row).at(column); }
    QVariant value(int row, const QString &name) const;
    bool isEdited(int row, const QString &name) const;

    // A user's edit; only a value other than the current one counts, except on a notANumber
    // cell, where the first value typed is an edit even when it is the 0 shown. Setting the
    // decoded value of a number cell again clears the edit.
    bool setValue(int row, int column, const QVariant &value);
    bool setValue(int row, const QString &name, const QVariant &value);

    bool hasEdits() const;
    // The current values become the decoded ones (after a save or a rollback target).
    void acceptEdits();
    // Every cell back to its decoded value.
    void revertEdits();

private:
    std::vector<ColumnSpec> m_columns;
    std::vector<std::vector<Cell>> m_rows;
};

} // namespace settings_editor
