/*
 * Keeps decoded cell values next to the ones the user has typed since, so that edits can be found,
 * accepted or undone cell by cell. Rows enter through appendRow; setValue then changes the current
 * value alone and works out the edit mark from the decoded one. acceptEdits makes the current
 * values the new baseline, while revertEdits returns to the old one. The overloads that take a
 * name look up its position first, so a table needs distinct column names.
 */
#include "desktop/settings_editor/core/settings_table.h"

#include <cmath>
#include <stdexcept>

namespace settings_editor {

SettingsTable::SettingsTable(std::vector<ColumnSpec> columns)
    : m_columns(std::move(columns))
{}

std::optional<int> SettingsTable::columnIndex(const QString &name) const
{
    for (int i = 0; i < columnCount(); ++i) {
        if (m_columns[static_cast<std::size_t>(i)].name == name) {
            return i;
        }
    }
    return std::nullopt;
}

const ColumnSpec &SettingsTable::column(const QString &name) const
{
    const std::optional<int> index = columnIndex(name);
    if (!index) {
        throw std::out_of_range("no such settings column");
    }
    return m_columns[static_cast<std::size_t>(*index)];
}

ColumnSpec &SettingsTable::column(const QString &name)
{
    return const_cast<ColumnSpec &>(std::as_const(*this).column(name));
}

void SettingsTable::appendRow(const QVariantList &values)
{
    std::vector<Cell> row(m_columns.size());
    // Values beyond the last column are dropped.
    for (std::size_t i = 0; i < row.size() && i < static_cast<std::size_t>(values.size()); ++i) {
        const QVariant &value = values[static_cast<qsizetype>(i)];
        const bool number =
            value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float;
        row[i].notANumber = number && !std::isfinite(value.toDouble());
        row[i].original = row[i].notANumber ? QVariant(0.0) : value;
        row[i].value = row[i].original;
    }
    m_rows.push_back(std::move(row));
}

QVariant SettingsTable::value(int row, const QString &name) const
{
    const std::optional<int> index = columnIndex(name);
    return index ? cell(row, *index).value : QVariant();
}

bool SettingsTable::isEdited(int row, const QString &name) const
{
    const std::optional<int> index = columnIndex(name);
    return index && cell(row, *index).edited;
}

bool SettingsTable::setValue(int row, int column, const QVariant &value)
{
    if (row < 0 || row >= rowCount() || column < 0 || column >= columnCount()) {
        return false;
    }
    Cell &target = m_rows[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)];
    // The shown 0 stands for bytes that hold no number, so a typed 0 has to count although it
    // equals the current value. A second 0 finds edited already set and returns false.
    const bool firstOnErased = target.notANumber && !target.edited;
    if (target.value == value && !firstOnErased) {
        return false;
    }
    target.value = value;
    target.edited = target.notANumber || !(value == target.original);
    return true;
}

bool SettingsTable::setValue(int row, const QString &name, const QVariant &value)
{
    const std::optional<int> index = columnIndex(name);
    return index && setValue(row, *index, value);
}

bool SettingsTable::hasEdits() const
{
    for (const auto &row : m_rows) {
        for (const Cell &cell : row) {
            if (cell.edited) {
                return true;
            }
        }
    }
    return false;
}

void SettingsTable::acceptEdits()
{
    for (auto &row : m_rows) {
        for (Cell &cell : row) {
            cell.original = cell.value;
            // A number typed over erased memory is now an ordinary decoded value, while an
            // untouched cell keeps its mark. This reads edited, so it has to come before the line
            // that clears it.
            cell.notANumber = cell.notANumber && !cell.edited;
            cell.edited = false;
        }
    }
}

void SettingsTable::revertEdits()
{
    for (auto &row : m_rows) {
        for (Cell &cell : row) {
            cell.value = cell.original;
            cell.edited = false;
        }
    }
}

} // namespace settings_editor
