#pragma once

#include <QDialog>
#include <QStringList>
#include <optional>

class QListWidget;

namespace desktop {

class TUserDialogs;

// "Datenbank auswählen": the database files of the program folder; OK needs a selected entry.
class TdlgChooseDatabase : public QDialog
{
    Q_OBJECT

public:
    // remembered: the index chosen last time; outside the list nothing is selected.
    TdlgChooseDatabase(const QStringList &files, std::optional<int> remembered,
                       TUserDialogs &dialogs, QWidget *parent = nullptr);

    std::optional<int> selectedIndex() const;

private:
    void btnOkClick();

    QListWidget *list_;
    TUserDialogs &dialogs_;
};

} // namespace desktop
