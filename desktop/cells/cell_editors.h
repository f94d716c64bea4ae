#pragma once

#include <QStringList>
#include <QValidator>
#include <functional>

class QComboBox;
class QDateTime;
class QDateTimeEdit;
class QLineEdit;
class QWidget;

// Editors of grid cells that leave a stored value alone unless the user changes it: they show
// the value as stored (its precision, a value outside the column's range, no value), and the
// delegate writes back only when UserChanged says so.
namespace desktop::cells {

using TextCheck = std::function<QValidator::State(const QString &)>;

// Shows `stored` in a line edit; that text stays acceptable as it stands, and only a typed
// text must pass `check` (an Intermediate text keeps the editor open on Return and Tab).
void ShowStored(QLineEdit *editor, const QString &stored, TextCheck check);

// A list whose choice counts only when the user makes one.
QComboBox *NewChoiceEditor(QWidget *parent, const QStringList &items);
void ShowStored(QComboBox *editor, int index);

void ShowStored(QDateTimeEdit *editor, const QDateTime &stored);

// Whether the user changed the editor since ShowStored: typed in a line edit (even the text
// it showed), made a choice in a list, set another date.
bool UserChanged(const QWidget *editor);

} // namespace desktop::cells
