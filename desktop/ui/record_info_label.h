#pragma once

#include <QLabel>

class QTableView;

namespace desktop {

// A grid's information panel: "Datensatz n von m", the focused row among the rows the grid
// shows (0 when none is focused). Follows the grid's model and focus by itself.
class TRecordInfoLabel : public QLabel
{
    Q_OBJECT

public:
    // grid must have its model already.
    explicit TRecordInfoLabel(QTableView *grid, QWidget *parent = nullptr);

    void refresh();

protected:
    void changeEvent(QEvent *event) override;

private:
    QTableView *grid_;
};

} // namespace desktop
