#pragma once

#include "platform/firebird/connection_params.h"
#include "platform/firebird/database.h"

#include <QDateTime>
#include <QDialog>
#include <memory>

class QDateTimeEdit;
class QPushButton;
class QTableView;

namespace desktop {

class TDateTimeField;
class TEventLogModel;
class TRecordInfoLabel;
class TUserDialogs;

// The layout both log viewers share: "Filter:" with "Von:", "Bis:" and "Aktualisieren", a
// read-only grid whose rows can be deleted, "&OK" and "&Abbruch". The model holds the dialog's
// transaction: OK commits the deletions, "&Abbruch", Escape and the window's close button roll
// them back.
class TLogDialog : public QDialog
{
    Q_OBJECT

public:
    ~TLogDialog() override;

    QDateTimeEdit *deFrom() const;
    QDateTimeEdit *deTo() const;
    TDateTimeField *deFromField() const { return deFrom_; }
    TDateTimeField *deToField() const { return deTo_; }
    QPushButton *btnRefresh() const { return btnRefresh_; }
    QPushButton *btnDelete() const { return btnDelete_; }
    QPushButton *btnOK() const { return btnOK_; }
    QPushButton *btnCancel() const { return btnCancel_; }
    QTableView *grid() const { return grid_; }
    TEventLogModel *model() const { return model_.get(); }
    // The information panel under the grid.
    TRecordInfoLabel *laRecord() const { return laRecord_; }

    void btnRefreshClick();
    // Deletes the selected rows (the focused one when none is selected) after a question.
    void deleteSelected();

    void accept() override; // btnOKClick
    void reject() override; // btnCancelClick

protected:
    TLogDialog(std::unique_ptr<TEventLogModel> model, TUserDialogs &dialogs, const QDateTime &from,
               QWidget *parent);
    void showError(const QString &text);

private:
    void fitColumns();

    std::unique_ptr<TEventLogModel> model_;
    TUserDialogs &dialogs_;
    TDateTimeField *deFrom_;
    TDateTimeField *deTo_;
    QPushButton *btnRefresh_;
    QPushButton *btnDelete_;
    QPushButton *btnOK_;
    QPushButton *btnCancel_;
    QTableView *grid_;
    TRecordInfoLabel *laRecord_ = nullptr;
};

// "Programmlogging": the program log of the last calendar month. A change of either date
// empties the grid until "Aktualisieren".
class TdlgLogging final : public TLogDialog
{
    Q_OBJECT

public:
    TdlgLogging(fb::Database &database, TUserDialogs &dialogs, QWidget *parent = nullptr);
};

// "Logging Sensoren": the sensor events of the last seven days. Only a change of "Von:"
// empties the grid.
class TdlgLogging_Sensor final : public TLogDialog
{
    Q_OBJECT

public:
    TdlgLogging_Sensor(fb::Database &database, TUserDialogs &dialogs, QWidget *parent = nullptr);
};

// The main window's entries: open the database, run the dialog modally, close the database.
// Errors of the connection are shown through dialogs. Return the dialog's result.
int ShowLoggingDialog(QWidget *parent, const fb::ConnectionParams &params, TUserDialogs &dialogs);
int ShowLoggingSensorDialog(QWidget *parent, const fb::ConnectionParams &params,
                            TUserDialogs &dialogs);

} // namespace desktop
