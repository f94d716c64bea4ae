/*
 * Joins two table models into one tree, functions on top and their points beneath. data, setData
 * and flags first turn a tree index into a cell of one inner model through source() and leave the
 * work to that model. The link between the levels is m_pointRows, which is built only in
 * setTables. Changes travel the other way as well: what the inner models report is translated into
 * tree indexes and sent on.
 */
#include "desktop/settings_editor/core/light_function_model.h"

namespace settings_editor {

namespace {

// Point columns before the shown ones: VorgangKopf and Vorgang.
constexpr int PointNumbers = 2;
constexpr int PointVorgang = 1;
// Internal id of a function row; a point row carries its function's row + 1.
constexpr quintptr FunctionRow = 0;

} // namespace

LightFunctionModel::LightFunctionModel(QObject *parent)
    : QAbstractItemModel(parent)
{
    connect(&m_functions, &SettingsTableModel::edited, this, &LightFunctionModel::edited);
    connect(&m_points, &SettingsTableModel::edited, this, &LightFunctionModel::edited);
    connect(&m_functions, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex &from, const QModelIndex &to) {
                // An empty tree has no column 0, and the right-hand index would ask for column -1.
                // Otherwise the whole row is announced, whichever cell changed.
                if (columnCount() > 0) {
                    emit dataChanged(index(from.row(), 0), index(to.row(), columnCount() - 1));
                }
            });
    connect(&m_points, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex &from, const QModelIndex &to) {
                // Neighbouring rows of the point table can belong to different functions, so each
                // hit is announced by itself under its own head. With rows 0 to 11 under function
                // 0 and 12 to 23 under function 1, a change of 11 to 12 gives row 11 of the first
                // and row 0 of the second.
                for (std::size_t function = 0; function < m_pointRows.size(); ++function) {
                    const std::vector<int> &rows = m_pointRows[function];
                    const QModelIndex head = index(static_cast<int>(function), 0);
                    for (std::size_t j = 0; j < rows.size(); ++j) {
                        if (rows[j] >= from.row() && rows[j] <= to.row()) {
                            const int row = static_cast<int>(j);
                            emit dataChanged(index(row, 0, head),
                                             index(row, columnCount() - 1, head));
                        }
                    }
                }
            });
}

void LightFunctionModel::setTables(SettingsTable *functions, SettingsTable *points)
{
    beginResetModel();
    m_functions.setTable(functions);
    m_points.setTable(points);
    // Has to follow setTable, because rowCount() must already count the new functions. Each
    // function gets a list, which stays empty when it has no points.
    m_pointRows.assign(static_cast<std::size_t>(m_functions.rowCount()), {});
    if (functions && points) {
        for (int row = 0; row < points->rowCount(); ++row) {
            const int head = points->value(row, QStringLiteral("VorgangKopf")).toInt();
            for (int function = 0; function < functions->rowCount(); ++function) {
                // The search goes on after a hit, so functions with the same Vorgang each list the
                // point. A point that matches no function does not appear in the tree.
                if (functions->value(function, QStringLiteral("Vorgang")).toInt() == head) {
                    m_pointRows[static_cast<std::size_t>(function)].push_back(row);
                }
            }
        }
    }
    endResetModel();
}

void LightFunctionModel::setEditable(bool editable)
{
    m_functions.setEditable(editable);
    m_points.setEditable(editable);
}

int LightFunctionModel::functionColumns() const
{
    return m_functions.columnCount();
}

// With 10 function columns, column 0 gives 1, columns 1 to 9 give -1 and column 10 gives 2, the
// first point column after the two numbers.
int LightFunctionModel::pointColumn(int column) const
{
    if (column == 0) {
        return PointVorgang;
    }
    if (column < functionColumns()) {
        return -1;
    }
    const int point = column - functionColumns() + PointNumbers;
    return point < m_points.columnCount() ? point : -1;
}

bool LightFunctionModel::columnShown(int column, bool expertLevel) const
{
    // Column 0 is used by both levels, but the function table alone decides whether it is shown.
    if (column < functionColumns()) {
        return m_functions.columnShown(column, expertLevel);
    }
    return m_points.columnShown(pointColumn(column), expertLevel);
}

bool LightFunctionModel::isPoint(const QModelIndex &index) const
{
    return index.isValid() && index.internalId() != FunctionRow;
}

int LightFunctionModel::tableRow(const QModelIndex &index) const
{
    if (!index.isValid()) {
        return -1;
    }
    if (!isPoint(index)) {
        return index.row();
    }
    const auto function = static_cast<std::size_t>(index.internalId() - 1);
    // An index that no longer fits m_pointRows gives -1 instead of reading past the vectors.
    if (function >= m_pointRows.size() ||
        index.row() >= static_cast<int>(m_pointRows[function].size())) {
        return -1;
    }
    return m_pointRows[function][static_cast<std::size_t>(index.row())];
}

QModelIndex LightFunctionModel::source(const QModelIndex &index) const
{
    const int row = tableRow(index);
    if (row < 0) {
        return {};
    }
    // A function row is empty in the point columns, and a point row is empty in the function
    // columns except the first. Both cases end in an invalid index.
    if (!isPoint(index)) {
        return index.column() < functionColumns() ? m_functions.index(row, index.column())
                                                  : QModelIndex();
    }
    const int column = pointColumn(index.column());
    return column < 0 ? QModelIndex() : m_points.index(row, column);
}

QModelIndex LightFunctionModel::index(int row, int column, const QModelIndex &parent) const
{
    // rowCount() is 0 for a point and for any parent column but the first, so this check also
    // prevents a third level.
    if (row < 0 || column < 0 || column >= columnCount() || row >= rowCount(parent)) {
        return {};
    }
    // The + 1 keeps the points of function 0 apart from FunctionRow: they carry id 1, those of
    // function 3 carry id 4.
    return createIndex(row, column,
                       parent.isValid() ? static_cast<quintptr>(parent.row()) + 1 : FunctionRow);
}

QModelIndex LightFunctionModel::parent(const QModelIndex &child) const
{
    if (!isPoint(child)) {
        return {};
    }
    // The parent lies in column 0 because rowCount() grants children to that column only.
    return createIndex(static_cast<int>(child.internalId() - 1), 0, FunctionRow);
}

int LightFunctionModel::rowCount(const QModelIndex &parent) const
{
    if (!parent.isValid()) {
        return m_functions.rowCount();
    }
    if (isPoint(parent) || parent.column() != 0 ||
        parent.row() >= static_cast<int>(m_pointRows.size())) {
        return 0;
    }
    return static_cast<int>(m_pointRows[static_cast<std::size_t>(parent.row())].size());
}

int LightFunctionModel::columnCount(const QModelIndex &) const
{
    if (m_functions.columnCount() == 0) {
        return 0;
    }
    // The two number columns of the points get no column of their own. The max keeps a point model
    // with fewer than two columns from lowering the sum.
    return functionColumns() + std::max(0, m_points.columnCount() - PointNumbers);
}

QVariant LightFunctionModel::data(const QModelIndex &index, int role) const
{
    const QModelIndex cell = source(index);
    return cell.isValid() ? cell.data(role) : QVariant();
}

bool LightFunctionModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    const QModelIndex cell = source(index);
    if (!cell.isValid()) {
        return false;
    }
    // No dataChanged is sent here; the links made in the constructor pass on what the inner model
    // reports.
    return isPoint(index) ? m_points.setData(cell, value, role)
                          : m_functions.setData(cell, value, role);
}

Qt::ItemFlags LightFunctionModel::flags(const QModelIndex &index) const
{
    const QModelIndex cell = source(index);
    if (!cell.isValid()) {
        // Empty places in a row can still be selected, but not edited.
        return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
    }
    return isPoint(index) ? m_points.flags(cell) : m_functions.flags(cell);
}

QVariant LightFunctionModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && section >= functionColumns()) {
        // Captions over the point columns come from the point table. Column 0 keeps the function
        // table's caption, and vertical headers go to the function table too.
        return m_points.headerData(pointColumn(section), orientation, role);
    }
    return m_functions.headerData(section, orientation, role);
}

} // namespace settings_editor
