#pragma once

#include "desktop/core/options/values_browser.h"
#include "platform/firebird/connection_params.h"
#include "platform/firebird/database.h"

#include <QDialog>
#include <QSettings>
#include <QUrl>
#include <functional>
#include <memory>

class QComboBox;
class QDateTimeEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QSortFilterProxyModel;
class QTableView;
class QTimer;

namespace desktop {

class TDateTimeField;
class TRecordInfoLabel;
class TUserDialogs;

// "Erfasste Werte": the recorded values of one device and range, edited in one transaction
// (OK commits, "&Abbruch", Escape and the close button roll back), exported as CSV or XLSX.
// The search panel shows only the rows with the search text in one of their cells; the grid
// works on those rows through a filter model. settings (may be null) keeps the window's
// placement in the group "dlgEditValues".
class TdlgEditValues : public QDialog
{
    Q_OBJECT

public:
    using OpenFile = std::function<bool(const QUrl &)>;

    TdlgEditValues(fb::Database &database, TUserDialogs &dialogs, OpenFile openFile,
                   QWidget *parent = nullptr, qint64 rowLimit = 500000,
                   std::unique_ptr<QSettings> settings = nullptr);
    ~TdlgEditValues() override;

    TValuesModel &model() { return browser_->model(); }
    QComboBox *devices() const { return cbDevices_; }
    QDateTimeEdit *deFrom() const;
    TDateTimeField *deFromField() const { return deFrom_; }
    TDateTimeField *deToField() const { return deTo_; }
    // The grid shows the rows of model() through this filter.
    QTableView *grid() const { return grid_; }
    QSortFilterProxyModel &shownRows() const { return browser_->shownRows(); }
    QLineEdit *edSearch() const { return edSearch_; }
    TRecordInfoLabel *laRecord() const { return laRecord_; }
    QPushButton *btnRefresh() const { return btnRefresh_; }
    QPushButton *btnExport() const { return btnExport_; }
    QPushButton *btnNew() const { return btnNew_; }
    QPushButton *btnDelete() const { return btnDelete_; }
    QPushButton *btnOK() const { return btnOK_; }

    void LoadValues(); // another device chosen
    // Hourglass and a disabled top bar now; the load follows 50 ms later (tiRefreshTimer).
    void btnRefreshClick();
    void tiRefreshTimer();
    bool refreshing() const;
    void btnExportClick();
    // The search text as it stands (typing applies it after a short pause, Enter at once).
    void applySearch();
    // Restores the placement, then fits the window to the screen (100 ms after opening).
    void tiStartupTimer();
    bool isStarted() const { return startupDone_; }
    void accept() override; // btnOKClick
    void reject() override; // btnCancelClick

private:
    void showLoad(const ValuesLoad &load);
    void enableTopBar(bool enabled);

    std::unique_ptr<TValuesBrowser> browser_;
    std::unique_ptr<QSettings> settings_;
    QTimer *searchDelay_;
    QTimer *tiRefresh_;
    bool startupDone_ = false;
    TUserDialogs &dialogs_;
    OpenFile openFile_;
    bool closing_ = false;
    QComboBox *cbDevices_;
    TDateTimeField *deFrom_;
    TDateTimeField *deTo_;
    QPushButton *btnRefresh_;
    QPushButton *btnExport_;
    QLineEdit *edSearch_;
    QTableView *grid_;
    TRecordInfoLabel *laRecord_ = nullptr;
    QPushButton *btnNew_;
    QPushButton *btnDelete_;
    QPushButton *btnOK_;
    QPushButton *btnCancel_;
};

// The main window's entry: opens the database, runs the dialog, closes the database.
int ShowEditValuesDialog(QWidget *parent, const fb::ConnectionParams &params, TUserDialogs &dialogs,
                         TdlgEditValues::OpenFile openFile,
                         std::unique_ptr<QSettings> settings = nullptr);

} // namespace desktop
