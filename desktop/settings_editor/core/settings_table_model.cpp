/*
 * Puts a SettingsTable before Qt's item views and filters what comes back from them. Reading goes
 * through data, which turns a cell into text with displayText or hands out the stored value and
 * the column's limits. Writing goes through setData: flags decides whether the cell may change,
 * acceptedValue converts and checks the input, and the table then tells whether anything changed
 * before the views, the shared socket percentages and listeners hear of it. Changes to socket
 * percentages made elsewhere return through the cellChanged signal. Without a table set, the model
 * is empty.
 */
#include "desktop/settings_editor/core/settings_table_model.h"

#include "desktop/settings_editor/core/editor_texts.h"
#include "desktop/settings_editor/core/socket_percents.h"
#include "desktop/settings_editor/core/time_text.h"

#include <QDateTime>
#include <QLocale>
#include <QTime>
#include <cmath>

namespace settings_editor {

namespace {

// Counts the characters after the first point, so "0.00" gives 2, while "0 Sekunden" has no point
// and gives 0.
int decimalsOf(const QString &format)
{
    const qsizetype point = format.indexOf(QLatin1Char('.'));
    return point < 0 ? 0 : static_cast<int>(format.size() - point - 1);
}

} // namespace

SettingsTableModel::SettingsTableModel(QObject *parent)
    : QAbstractTableModel(parent)
{}

void SettingsTableModel::setTable(SettingsTable *table)
{
    beginResetModel();
    m_table = table;
    endResetModel();
}

void SettingsTableModel::setSockets(SocketPercents *sockets)
{
    if (m_sockets) {
        // Without this, the previous object would go on sending its changes to this model.
        disconnect(m_sockets, nullptr, this, nullptr);
    }
    m_sockets = sockets;
    if (m_sockets) {
        connect(m_sockets, &SocketPercents::cellChanged, this,
                [this](const SettingsTable *table, int row, int column) {
                    // The signal names the table it concerns, and the comparison drops changes to
                    // a table that is not shown here.
                    if (table == m_table) {
                        emit dataChanged(index(row, column), index(row, column));
                    }
                });
    }
}

void SettingsTableModel::setEditable(bool editable)
{
    m_editable = editable;
    // The values stay the same, but flags now answers differently, so the views are told to ask
    // again. An empty table has no corner cells to name.
    if (rowCount() > 0 && columnCount() > 0) {
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
    }
}

bool SettingsTableModel::columnShown(int column, bool expertLevel) const
{
    if (!m_table || column < 0 || column >= m_table->columnCount()) {
        return false;
    }
    const ColumnSpec &spec = m_table->columns()[static_cast<std::size_t>(column)];
    return spec.visible && (!spec.expert || expertLevel);
}

int SettingsTableModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() || !m_table ? 0 : m_table->rowCount();
}

int SettingsTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() || !m_table ? 0 : m_table->columnCount();
}

QString SettingsTableModel::displayText(const ColumnSpec &column, const QVariant &value)
{
    if (!value.isValid() || value.isNull()) {
        return QString();
    }
    const QLocale c = QLocale::c();
    switch (column.kind) {
    case CellKind::Time:
        return DayFractionText(value.toDouble());
    case CellKind::Float:
        // Seven significant digits suit a Single; more would show rounding noise such as 0.1
        // becoming 0.1000000015.
        return column.format.isEmpty()
                   ? c.toString(value.toDouble(), 'g', 7)
                   : c.toString(value.toDouble(), 'f', decimalsOf(column.format));
    case CellKind::Date:
        return value.toDateTime().toString(QStringLiteral("dd.MM.yyyy HH:mm:ss"));
    case CellKind::Text:
        return value.toString();
    default:
        if (!column.items.isEmpty()) {
            // A stored number outside the list shows as empty text, though the edit role still
            // returns the number.
            const int number = value.toInt();
            return number >= 0 && number < column.items.size() ? column.items.at(number)
                                                               : QString();
        }
        // The unit is recognised by this word in the format: "0 Sekunden" with a stored 3 gives "3
        // Sekunden" before translation.
        if (column.format.contains(QLatin1String("Sekunden"))) {
            return EditorTexts::tr("%1 Sekunden").arg(value.toInt());
        }
        return QString::number(value.toInt());
    }
}

std::optional<QVariant> SettingsTableModel::acceptedValue(const ColumnSpec &column,
                                                          const QVariant &value)
{
    switch (column.kind) {
    case CellKind::Text: {
        const QString text = value.toString();
        if (column.maxLength > 0 && text.size() > column.maxLength) {
            return std::nullopt;
        }
        return text;
    }
    case CellKind::Time: {
        std::optional<double> fraction;
        if (value.typeId() == QMetaType::QTime) {
            // 06:00 is 21600000 ms, which gives 0.25 of a day.
            fraction = value.toTime().msecsSinceStartOfDay() / 86400000.0;
        } else if (value.typeId() == QMetaType::QString) {
            fraction = ReadDayFraction(value.toString());
        } else {
            bool ok = false;
            fraction = value.toDouble(&ok);
            if (!ok) {
                fraction.reset();
            }
        }
        // Half a second of tolerance keeps a time at the upper limit from failing through
        // rounding: a limit of 0.5 accepts fractions up to 12:00:00.5. The fraction is passed on
        // as it is, without being cut to the limit.
        if (!fraction || !std::isfinite(*fraction) || *fraction < 0 ||
            (column.max && *fraction > *column.max + 0.5 / 86400.0)) {
            return std::nullopt;
        }
        return *fraction;
    }
    case CellKind::Float: {
        bool ok = false;
        const double number = value.toDouble(&ok);
        if (!ok || !std::isfinite(number) || (column.min && number < *column.min) ||
            (column.max && number > *column.max)) {
            return std::nullopt;
        }
        return number;
    }
    case CellKind::Date:
        return std::nullopt;
    default: {
        bool ok = false;
        const int number = value.toInt(&ok);
        // A value list narrows the range further: a column with three items accepts 0 to 2,
        // because the stored number is the index into the list. The column's own limits apply on
        // top.
        int max = column.kind == CellKind::Socket ? 16 : 255;
        if (!column.items.isEmpty()) {
            max = std::min<int>(max, static_cast<int>(column.items.size()) - 1);
        }
        if (!ok || number < 0 || number > max || (column.min && number < *column.min) ||
            (column.max && number > *column.max)) {
            return std::nullopt;
        }
        return number;
    }
    }
}

QVariant SettingsTableModel::data(const QModelIndex &index, int role) const
{
    if (!m_table || !index.isValid()) {
        return {};
    }
    const ColumnSpec &column = m_table->columns()[static_cast<std::size_t>(index.column())];
    const QVariant value = m_table->cell(index.row(), index.column()).value;
    switch (role) {
    case Qt::DisplayRole:
        return displayText(column, value);
    case Qt::EditRole:
        return value;
    case Qt::TextAlignmentRole:
        return column.kind == CellKind::Text || !column.items.isEmpty()
                   ? QVariant(Qt::AlignLeft | Qt::AlignVCenter)
                   : QVariant(Qt::AlignRight | Qt::AlignVCenter);
    case KindRole:
        return static_cast<int>(column.kind);
    case MinimumRole:
        return column.min ? QVariant(*column.min) : QVariant();
    case MaximumRole:
        return column.max ? QVariant(*column.max) : QVariant();
    case DecimalsRole: // none for a column without a fixed format
        return column.format.isEmpty() ? QVariant() : QVariant(decimalsOf(column.format));
    case ItemsRole:
        return column.items;
    case MaxLengthRole:
        return column.maxLength;
    default:
        return {};
    }
}

bool SettingsTableModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!m_table || !index.isValid() || role != Qt::EditRole ||
        !(flags(index) & Qt::ItemIsEditable)) {
        return false;
    }
    const ColumnSpec &column = m_table->columns()[static_cast<std::size_t>(index.column())];
    const std::optional<QVariant> accepted = acceptedValue(column, value);
    if (!accepted) {
        return false;
    }
    // An accepted value equal to the current one sends no signals but still returns true, since
    // the input was not refused. By the time the signals go out, the table already holds the new
    // value.
    if (m_table->setValue(index.row(), index.column(), *accepted)) {
        emit dataChanged(index, index);
        if (m_sockets) {
            m_sockets->edit({m_table, index.row(), index.column()});
        }
        emit edited(index.row(), index.column());
    }
    return true;
}

Qt::ItemFlags SettingsTableModel::flags(const QModelIndex &index) const
{
    if (!m_table || !index.isValid()) {
        return Qt::NoItemFlags;
    }
    Qt::ItemFlags result = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    const ColumnSpec &column = m_table->columns()[static_cast<std::size_t>(index.column())];
    // Row numbers and dates stay locked even when their column is not marked read-only. setData
    // asks here too, so edits made from code obey the same rules.
    if (m_editable && !column.readOnly && column.kind != CellKind::Number &&
        column.kind != CellKind::Date) {
        result |= Qt::ItemIsEditable;
    }
    return result;
}

QVariant SettingsTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (!m_table || orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 ||
        section >= m_table->columnCount()) {
        // For row headers the base class supplies the row number, counted from 1.
        return QAbstractTableModel::headerData(section, orientation, role);
    }
    return m_table->columns()[static_cast<std::size_t>(section)].caption;
}

} // namespace settings_editor
