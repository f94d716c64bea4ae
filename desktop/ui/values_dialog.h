#pragma once

#include "platform/firebird/connection_params.h"
#include "platform/firebird/database.h"

#include <QDialog>
#include <QUrl>
#include <functional>
#include <memory>

class QComboBox;
class QDateTimeEdit;
class QPushButton;
class QTableView;

namespace desktop {

class TValuesModel;
class TUserDialogs;

// "Erfasste Werte": the recorded values of one device and range, edited in one transaction
// (OK commits, "&Abbruch", Escape and the close button roll back), exported as CSV or XLSX.
class TdlgEditValues : public QDialog
{
    Q_OBJECT

public:
    using OpenFile = std::function<bool(const QUrl &)>;

    TdlgEditValues(fb::Database &database, TUserDialogs &dialogs, OpenFile openFile,
                   QWidget *parent = nullptr, qint64 rowLimit = 500000);
    ~TdlgEditValues() override;

    TValuesModel &model() { return *model_; }
    QComboBox *devices() const { return cbDevices_; }
    QDateTimeEdit *deFrom() const { return deFrom_; }
    QDateTimeEdit *deTo() const { return deTo_; }
    QTableView *grid() const { return grid_; }
    QPushButton *btnRefresh() const { return btnRefresh_; }
    QPushButton *btnExport() const { return btnExport_; }
    QPushButton *btnNew() const { return btnNew_; }
    QPushButton *btnDelete() const { return btnDelete_; }
    QPushButton *btnOK() const { return btnOK_; }

    void LoadValues(); // another device chosen
    void btnRefreshClick();
    void btnExportClick();
    void accept() override; // btnOKClick
    void reject() override; // btnCancelClick

protected:
    // The first showing fits the dialog to the screen.
    void showEvent(QShowEvent *event) override;

private:
    void load(int device);
    QList<int> chosenRows() const;

    std::unique_ptr<TValuesModel> model_;
    TUserDialogs &dialogs_;
    OpenFile openFile_;
    bool closing_ = false;
    bool fitted_ = false;
    QComboBox *cbDevices_;
    QDateTimeEdit *deFrom_;
    QDateTimeEdit *deTo_;
    QPushButton *btnRefresh_;
    QPushButton *btnExport_;
    QTableView *grid_;
    QPushButton *btnNew_;
    QPushButton *btnDelete_;
    QPushButton *btnOK_;
    QPushButton *btnCancel_;
};

// The main window's entry: opens the database, runs the dialog, closes the database.
int ShowEditValuesDialog(QWidget *parent, const fb::ConnectionParams &params, TUserDialogs &dialogs,
                         TdlgEditValues::OpenFile openFile);

} // namespace desktop
