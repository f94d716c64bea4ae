#pragma once

#include "desktop/settings_editor/core/settings_table.h"
#include "shared/settings_layout.h"

#include <QObject>
#include <vector>

// Percentages that live in the socket table rather than in the row's own element (the sensor
// processes' and the current simulations' on and off values). Rows that name the same socket
// share one entry: they show the same percentages at all times, and a value typed in one row is
// what every row on that socket shows and what the save keeps.
namespace settings_editor {

struct CellRef
{
    SettingsTable *table = nullptr;
    int row = 0;
    int column = 0;

    bool operator==(const CellRef &) const = default;
};

// Sets the socket-table cells of `row` that follow column `changed` from the entry it now
// names in `sockets`; an entry outside the table leaves them empty. Returns the columns set.
std::vector<int> RefreshSocketValues(SettingsTable &table, int row, int changed,
                                     const SettingsVeridaneV26_V27I::tDosen &sockets);

// After a user's edit of `edited`: a socket choice takes the percentages of the entry it now
// names from `sockets`; a percentage goes into `sockets` and into every row of `tables` on the
// same socket. Returns the cells set besides the edited one.
std::vector<CellRef> ShareSocketEdit(const CellRef &edited,
                                     const std::vector<SettingsTable *> &tables,
                                     SettingsVeridaneV26_V27I::tDosen &sockets);

// The editor's working socket percentages of the shown snapshot; the models of the tables that
// share it repaint the cells it reports.
class SocketPercents : public QObject
{
    Q_OBJECT

public:
    explicit SocketPercents(QObject *parent = nullptr);

    // Starts over from the socket table as decoded; `tables` are the tables whose rows share it.
    void reset(const SettingsVeridaneV26_V27I::tDosen &decoded,
               std::vector<SettingsTable *> tables);
    const SettingsVeridaneV26_V27I::tDosen &working() const { return m_working; }
    // A user's edit reached `edited`; the other cells it changed are announced by cellChanged.
    void edit(const CellRef &edited);

signals:
    void cellChanged(const settings_editor::SettingsTable *table, int row, int column);

private:
    SettingsVeridaneV26_V27I::tDosen m_working;
    std::vector<SettingsTable *> m_tables;
};

} // namespace settings_editor
