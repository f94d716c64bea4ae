#pragma once

#include "desktop/core/options/options_form.h"
#include "platform/firebird/connection_params.h"
#include "platform/firebird/database.h"
#include "shared/ssl_email.h"

#include <QDialog>
#include <array>
#include <memory>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTabWidget;
class QTableView;
class QTimeEdit;
class SecretBox;

namespace desktop {

class TOptionsEditor;
class TTestMailSender;
class TUserDialogs;

// What the options dialog needs besides the database.
struct TOptionsDialogContext
{
    QString programFolder;     // where the "*.skinres" files are
    TSSLEmail mailBase;        // trusted CA file and time-out of the test mail
    QString serialPortPattern; // maps COM numbers to device paths
};

// "Einstellungen": the devices, the inputs of the active devices and the program options, all
// in one transaction: OK stores and commits, "&Abbruch", Escape and the close button roll
// back. The credentials (rows 7 and 31) are only in masked fields and stored protected.
class TdlgEinstellungen : public QDialog
{
    Q_OBJECT

public:
    // Throws fb::Error when the tables cannot be read.
    TdlgEinstellungen(fb::Database &database, const SecretBox &secrets, TUserDialogs &dialogs,
                      TOptionsDialogContext context, QWidget *parent = nullptr);
    ~TdlgEinstellungen() override;

    TOptionsEditor &editor() { return *editor_; }
    QTabWidget *tabs() const { return tabs_; }
    QTableView *devicesGrid() const { return devicesGrid_; }
    QTableView *inputsGrid() const { return inputsGrid_; }
    QPushButton *btnNewDevice() const { return btnNewDevice_; }
    QPushButton *btnOK() const { return btnOK_; }
    QPushButton *btnCancel() const { return btnCancel_; }
    QPushButton *btnEmailTest() const { return btnEmailTest_; }
    TTestMailSender &mailSender() { return *mailSender_; }

    // The options as the controls hold them, and back.
    TOptionsForm form() const;
    void setForm(const TOptionsForm &form);
    QLineEdit *passwordField() const { return edPassword_; }
    QLineEdit *apiKeyField() const { return edApiKey_; }

    // Stores the picture file's bytes into the focused device row.
    bool loadPicture(const QString &file);
    // The serial ports the chooser offers.
    QStringList comPortChoices() const;
    // The "Com-Port" button: the chooser for the focused device; its number on OK.
    void chooseComPort();

    void btnEmailTestClick();
    void accept() override; // btnOKClick
    void reject() override; // btnCancelClick

protected:
    // The first showing fits the dialog to the screen.
    void showEvent(QShowEvent *event) override;

private:
    void buildDevicesTab();
    void buildInputsTab();
    void buildMailTab();
    void buildCloudTab();
    void buildMiscTab();
    void storeRowOf(QTableView *grid, int row);

    std::unique_ptr<TOptionsEditor> editor_;
    TUserDialogs &dialogs_;
    TOptionsDialogContext context_;
    std::unique_ptr<TTestMailSender> mailSender_;
    bool presetting_ = false;
    bool closingGrids_ = false;
    bool fitted_ = false;
    QList<db::OptionId> unreadable_;

    QTabWidget *tabs_;
    QTableView *devicesGrid_ = nullptr;
    QTableView *inputsGrid_ = nullptr;
    QPushButton *btnNewDevice_ = nullptr;
    QPushButton *btnPicture_ = nullptr;
    QPushButton *btnComPort_ = nullptr;
    QPushButton *btnOK_;
    QPushButton *btnCancel_;
    QPushButton *btnEmailTest_ = nullptr;

    QCheckBox *cbSendMail_ = nullptr;
    QLineEdit *edReceiver_ = nullptr;
    QLineEdit *edSender_ = nullptr;
    QLineEdit *edSmtp_ = nullptr;
    QSpinBox *sePort_ = nullptr;
    QLineEdit *edUser_ = nullptr;
    QLineEdit *edPassword_ = nullptr;
    QCheckBox *cbAuth_ = nullptr;
    std::array<QCheckBox *, TOptionsForm::mailTimes> cbSendValues_{};
    std::array<QTimeEdit *, TOptionsForm::mailTimes> teTimes_{};
    QCheckBox *cbMonitoring_ = nullptr;
    QLineEdit *edApiKey_ = nullptr;
    QLineEdit *edHomepage_ = nullptr;
    QSpinBox *seInterval_ = nullptr;
    QComboBox *cbSkin_ = nullptr;
    QRadioButton *rbOldStyle_ = nullptr;
    QRadioButton *rbNewStyle_ = nullptr;
};

// The main window's entry: opens the database, runs the dialog, closes the database. Returns
// the dialog's result; after Accepted the caller has the service reload the devices.
int ShowOptionsDialog(QWidget *parent, const fb::ConnectionParams &params, const SecretBox *secrets,
                      TUserDialogs &dialogs, TOptionsDialogContext context);

} // namespace desktop
