/*
 * Shows the options in five tabs and writes them back through one TOptionsEditor, which holds the
 * models of the two grids and reads and saves the form. The constructor builds the tabs, then
 * fills them from the database. A grid row is stored when the user leaves it, while the other
 * fields are collected by form() when OK is pressed or a test mail is sent. OK saves through the
 * editor and closes only on success; Cancel has the editor drop the changes. ShowOptionsDialog
 * opens the database for the dialog's lifetime and runs it.
 */
#include "desktop/ui/options_dialog.h"

#include "desktop/core/options/com_port_choice.h"
#include "desktop/core/options/fit_to_screen.h"
#include "desktop/core/options/options_editor.h"
#include "desktop/core/options/test_mail.h"
#include "desktop/ui/column_delegate.h"
#include "desktop/ui/com_port_dialog.h"
#include "desktop/ui/user_dialogs.h"
#include "platform/firebird/error.h"
#include "platform/settings/serial_port_path.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableView>
#include <QTimeEdit>
#include <QVBoxLayout>

namespace desktop {

namespace {

// Sets up a grid directly on its row model, without a proxy between them: storeRowOf casts
// grid->model() back to TRowEditModel and uses the grid's row numbers as model rows.
QTableView *editGrid(TRowEditModel &model, QWidget *parent)
{
    auto *grid = new QTableView(parent);
    grid->setModel(&model);
    grid->setItemDelegate(new TColumnDelegate(model, grid));
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                          QAbstractItemView::AnyKeyPressed);
    grid->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    return grid;
}

QLineEdit *maskedField(QWidget *parent)
{
    auto *field = new QLineEdit(parent);
    field->setEchoMode(QLineEdit::Password);
    // Masked text must not leave through the clipboard or the input method either.
    field->setContextMenuPolicy(Qt::NoContextMenu);
    field->setAttribute(Qt::WA_InputMethodEnabled, false);
    return field;
}

} // namespace

// The editor is created before the tabs because the grids take their models from it. The form is
// filled last, when the widgets that setForm() writes to exist.
TdlgEinstellungen::TdlgEinstellungen(fb::Database &database, const SecretBox &secrets,
                                     TUserDialogs &dialogs, TOptionsDialogContext context,
                                     QWidget *parent)
    : QDialog(parent)
    , editor_(std::make_unique<TOptionsEditor>(database, secrets))
    , dialogs_(dialogs)
    , context_(std::move(context))
    , mailSender_(std::make_unique<TTestMailSender>())
    , tabs_(new QTabWidget(this))
    , btnOK_(new QPushButton(tr("&OK"), this))
    , btnCancel_(new QPushButton(tr("&Abbruch"), this))
{
    setWindowTitle(tr("Einstellungen"));
    setModal(true);
    resize(1305, 480);

    // The order of these calls fixes the tab indexes: devices 0, inputs 1, mail 2, cloud 3,
    // miscellaneous 4. The tab change handler below relies on index 1 being the inputs.
    buildDevicesTab();
    buildInputsTab();
    buildMailTab();
    buildCloudTab();
    buildMiscTab();

    auto *bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(btnOK_);
    bottom->addWidget(btnCancel_);
    btnOK_->setDefault(true);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(tabs_, 1);
    layout->addLayout(bottom);

    connect(btnOK_, &QPushButton::clicked, this, &TdlgEinstellungen::accept);
    connect(btnCancel_, &QPushButton::clicked, this, &TdlgEinstellungen::reject);
    // Connected after the tabs were added, so building them does not trigger it. The inputs are
    // asked for anew at each change to their tab, as the devices may have been edited in between.
    connect(tabs_, &QTabWidget::currentChanged, this, [this](int index) {
        if (index != 1)
            return;
        if (const QString error = editor_->showInputs(); !error.isEmpty())
            dialogs_.error(this, error);
    });
    // Ends what btnEmailTestClick began: one cursor restored for the one set there, and the button
    // enabled for the next test.
    connect(mailSender_.get(), &TTestMailSender::finished, this, [this](const QString &error) {
        QApplication::restoreOverrideCursor();
        btnEmailTest_->setEnabled(true);
        if (!error.isEmpty())
            QApplication::beep(); // the sender reports the details itself; the dialog only beeps
    });

    const QStringList skins = SkinNames(context_.programFolder);
    // Adding the first skin to an empty combo box already selects it and emits currentTextChanged;
    // the flag keeps the skin warning for choices the user makes.
    presetting_ = true;
    cbSkin_->addItems(skins);
    const OptionsFormRead read = editor_->readOptions(skins);
    setForm(read.form);
    // Remembered until accept(), which has to tell the editor which stored values could not be
    // read.
    unreadable_ = read.unreadable;
    presetting_ = false;
    // Read errors do not stop the dialog: the form is already filled with what the editor
    // returned, and the messages come up before the dialog itself shows.
    for (const QString &error : read.errors)
        dialogs_.error(this, error);
    tabs_->setCurrentIndex(0);
}

// The override cursor belongs to the whole application, so closing the dialog while a test mail is
// under way would otherwise leave the busy cursor behind.
TdlgEinstellungen::~TdlgEinstellungen()
{
    if (mailSender_->isBusy())
        QApplication::restoreOverrideCursor();
}

void TdlgEinstellungen::buildDevicesTab()
{
    auto *page = new QWidget(tabs_);
    devicesGrid_ = editGrid(editor_->devices(), page);
    btnNewDevice_ = new QPushButton(tr("Neues Gerät"), page);
    btnPicture_ = new QPushButton(tr("Bild laden..."), page);
    btnComPort_ = new QPushButton(tr("Com-Port..."), page);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(btnNewDevice_);
    buttons->addWidget(btnComPort_);
    buttons->addWidget(btnPicture_);
    buttons->addStretch();
    auto *layout = new QVBoxLayout(page);
    layout->addWidget(devicesGrid_, 1);
    layout->addLayout(buttons);
    tabs_->addTab(page, tr("Geräte"));

    connect(btnNewDevice_, &QPushButton::clicked, this, [this] {
        // Stores the row being edited before the new device is added to the model.
        storeRowOf(devicesGrid_, devicesGrid_->currentIndex().row());
        try {
            const int row = editor_->devices().addDevice();
            // Making the new row current also emits currentRowChanged, so the row left behind
            // passes through storeRowOf once more.
            devicesGrid_->setCurrentIndex(editor_->devices().index(row, TDevicesModel::NameColumn));
        } catch (const fb::Error &e) {
            dialogs_.error(this, editor_->failureText(e));
        }
    });
    connect(btnComPort_, &QPushButton::clicked, this, &TdlgEinstellungen::chooseComPort);
    connect(btnPicture_, &QPushButton::clicked, this, [this] {
        const QString file = QFileDialog::getOpenFileName(
            this, tr("Bild laden"), QString(), tr("Bilder (*.png *.jpg *.jpeg *.bmp *.gif)"));
        if (!file.isEmpty())
            loadPicture(file);
    });
    // The selection model is the one that setModel() created in editGrid; a later setModel() would
    // replace it and lose this connection. Without a previous row, previous.row() is -1, which
    // storeRowOf ignores.
    connect(devicesGrid_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &, const QModelIndex &previous) {
                storeRowOf(devicesGrid_, previous.row());
            });
}

void TdlgEinstellungen::buildInputsTab()
{
    inputsGrid_ = editGrid(editor_->inputs(), tabs_);
    // The column is hidden only in the view; it stays in the model and keeps its place in the
    // column numbering.
    inputsGrid_->setColumnHidden(TInputsModel::DeviceIdColumn, true);
    tabs_->addTab(inputsGrid_, tr("Bezeichnung - Eingänge"));
    connect(inputsGrid_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &, const QModelIndex &previous) {
                storeRowOf(inputsGrid_, previous.row());
            });
}

void TdlgEinstellungen::buildMailTab()
{
    auto *page = new QWidget(tabs_);
    cbSendMail_ = new QCheckBox(tr("Alarme / Warnungen über E-Mail senden aktivieren"), page);
    edReceiver_ = new QLineEdit(page);
    edSender_ = new QLineEdit(page);
    edSmtp_ = new QLineEdit(page);
    sePort_ = new QSpinBox(page);
    sePort_->setRange(0, 65535);
    edUser_ = new QLineEdit(page);
    edPassword_ = maskedField(page);
    cbAuth_ = new QCheckBox(tr("Anmeldung erforderlich"), page);
    btnEmailTest_ = new QPushButton(tr("Testmail"), page);

    auto *server = new QFormLayout;
    server->addRow(cbSendMail_);
    server->addRow(tr("Empfänger:"), edReceiver_);
    server->addRow(tr("Sender:"), edSender_);
    server->addRow(tr("SMTP-Server"), edSmtp_);
    server->addRow(tr("Port"), sePort_);
    server->addRow(cbAuth_);
    server->addRow(tr("Benutzer"), edUser_);
    server->addRow(tr("Passwort"), edPassword_);
    server->addRow(btnEmailTest_);

    auto *values = new QGroupBox(tr("Aktuelle Werte über E-Mail senden"), page);
    auto *times = new QFormLayout(values);
    // The check box and the time edit at the same index belong together; setForm() and form() walk
    // the same range.
    for (int i = 0; i < TOptionsForm::mailTimes; ++i) {
        cbSendValues_[i] = new QCheckBox(values);
        teTimes_[i] = new QTimeEdit(values);
        teTimes_[i]->setDisplayFormat(QStringLiteral("HH:mm:ss"));
        auto *row = new QHBoxLayout;
        row->addWidget(cbSendValues_[i]);
        row->addWidget(new QLabel(tr("Uhrzeit:"), values));
        row->addWidget(teTimes_[i]);
        row->addStretch();
        times->addRow(row);
    }

    auto *layout = new QHBoxLayout(page);
    layout->addLayout(server, 1);
    layout->addWidget(values, 1);
    tabs_->addTab(page, tr("E-Mail"));
    connect(btnEmailTest_, &QPushButton::clicked, this, &TdlgEinstellungen::btnEmailTestClick);
}

void TdlgEinstellungen::buildCloudTab()
{
    auto *page = new QWidget(tabs_);
    cbMonitoring_ = new QCheckBox(tr("Exportieren in Vyk-Cloud aktivieren"), page);
    edApiKey_ = maskedField(page);
    edHomepage_ = new QLineEdit(page);
    seInterval_ = new QSpinBox(page);
    // At most one day, 1440 minutes. A spin box clamps what it is given, so a stored interval
    // outside the range appears as the nearest limit, and form() then returns that limit.
    seInterval_->setRange(TOptionsForm::minUpdateInterval, 24 * 60);
    seInterval_->setSuffix(tr(" Min."));
    auto *layout = new QFormLayout(page);
    layout->addRow(cbMonitoring_);
    layout->addRow(tr("API-Key (lesen/schreiben)"), edApiKey_);
    layout->addRow(tr("Basis Homepage"), edHomepage_);
    layout->addRow(tr("Update Interval"), seInterval_);
    tabs_->addTab(page, tr("Vyk-Cloud"));
}

void TdlgEinstellungen::buildMiscTab()
{
    auto *page = new QWidget(tabs_);
    cbSkin_ = new QComboBox(page);
    cbSkin_->setMaxVisibleItems(20);
    rbOldStyle_ = new QRadioButton(tr("Old Style"), page);
    rbNewStyle_ = new QRadioButton(tr("New Style"), page);
    auto *styles = new QHBoxLayout;
    styles->addWidget(rbOldStyle_);
    styles->addWidget(rbNewStyle_);
    styles->addStretch();
    auto *layout = new QFormLayout(page);
    layout->addRow(tr("Skin:"), cbSkin_);
    layout->addRow(tr("Skrollbalken:"), styles);
    tabs_->addTab(page, tr("Diverses"));
    // Warns only when the user picks the default skin, not while the constructor or setForm()
    // fills the box.
    connect(cbSkin_, &QComboBox::currentTextChanged, this, [this](const QString &skin) {
        if (!presetting_ && skin == TOptionsForm::defaultSkin)
            dialogs_.warning(this, tr("Das Skin Office2010Blue ist momentan eingestellt, auf "
                                      "HDPI-Monitoren wählen sie besser ein Vektorbasiertes Skin "
                                      "aus (WXI oder Office2019...)!"));
    });
}

// Collects what the widgets show at this moment, saved or not. Both accept() and the test mail use
// it, so a test mail goes out with the values just typed.
TOptionsForm TdlgEinstellungen::form() const
{
    TOptionsForm f;
    f.sendMail = cbSendMail_->isChecked();
    f.receiver = edReceiver_->text();
    f.sender = edSender_->text();
    f.smtpServer = edSmtp_->text();
    f.smtpPort = sePort_->value();
    f.user = edUser_->text();
    f.password = edPassword_->text();
    f.authentication = cbAuth_->isChecked();
    // One button is enough: radio buttons with the same parent exclude each other, so an unchecked
    // old style means the new one.
    f.scrollbarOldStyle = rbOldStyle_->isChecked();
    // A skin outside the list is never stored; the list is empty without skin files.
    f.skin = cbSkin_->currentIndex() >= 0 ? cbSkin_->currentText() : TOptionsForm::defaultSkin;
    for (int i = 0; i < TOptionsForm::mailTimes; ++i) {
        f.sendValues[i] = cbSendValues_[i]->isChecked();
        f.valueTimes[i] = teTimes_[i]->time();
    }
    f.monitoringActive = cbMonitoring_->isChecked();
    f.monitoringApiKey = edApiKey_->text();
    f.monitoringHomepage = edHomepage_->text();
    f.monitoringUpdateInterval = seInterval_->value();
    return f;
}

// The counterpart of form(). It puts back the previous value of presetting_ instead of false,
// because the constructor calls it with the flag already set and goes on relying on it.
void TdlgEinstellungen::setForm(const TOptionsForm &f)
{
    const bool wasPresetting = presetting_;
    presetting_ = true;
    cbSendMail_->setChecked(f.sendMail);
    edReceiver_->setText(f.receiver);
    edSender_->setText(f.sender);
    edSmtp_->setText(f.smtpServer);
    sePort_->setValue(f.smtpPort);
    edUser_->setText(f.user);
    // setText() clears the field's modified mark, so isModified() in accept() is true only after
    // the user has typed; the same holds for the API key below.
    edPassword_->setText(f.password);
    cbAuth_->setChecked(f.authentication);
    rbOldStyle_->setChecked(f.scrollbarOldStyle);
    rbNewStyle_->setChecked(!f.scrollbarOldStyle);
    // findText() gives -1 for a skin that is not in the list. The box then shows no selection, and
    // form() falls back to the default skin.
    cbSkin_->setCurrentIndex(cbSkin_->findText(f.skin));
    for (int i = 0; i < TOptionsForm::mailTimes; ++i) {
        cbSendValues_[i]->setChecked(f.sendValues[i]);
        teTimes_[i]->setTime(f.valueTimes[i]);
    }
    cbMonitoring_->setChecked(f.monitoringActive);
    edApiKey_->setText(f.monitoringApiKey);
    edHomepage_->setText(f.monitoringHomepage);
    seInterval_->setValue(f.monitoringUpdateInterval);
    presetting_ = wasPresetting;
}

// Puts the file's bytes, as they are, into the current device row. Returns false without a current
// row, in which case the file is not even opened, or when the file cannot be read.
bool TdlgEinstellungen::loadPicture(const QString &file)
{
    const int row = devicesGrid_->currentIndex().row();
    QFile picture(file);
    if (row < 0 || !picture.open(QIODevice::ReadOnly))
        return false;
    editor_->devices().setPicture(row, picture.readAll());
    return true;
}

QStringList TdlgEinstellungen::comPortChoices() const
{
    // A port number counts as present when the path made from the configured pattern and that
    // number exists in the file system.
    return ComPortChoices([this](int number) {
        return QFileInfo::exists(serialPortPath(context_.serialPortPattern, number));
    });
}

void TdlgEinstellungen::chooseComPort()
{
    const int row = devicesGrid_->currentIndex().row();
    if (row < 0)
        return;
    TDevicesModel &devices = editor_->devices();
    TdlgGetComPort chooser(comPortChoices(), this);
    // A cell without a number gives 0 here.
    chooser.FindComPort(devices.value(row, TDevicesModel::ComPortColumn).toInt());
    if (chooser.exec() == QDialog::Accepted)
        devices.setData(devices.index(row, TDevicesModel::ComPortColumn), chooser.ComPortNr());
}

// Stores one row through its model and, when that fails, shows the error and takes the user back
// to the row. It does nothing for row -1 or while accept() moves off the grids.
void TdlgEinstellungen::storeRowOf(QTableView *grid, int row)
{
    if (row < 0 || closingGrids_)
        return;
    auto &model = static_cast<TRowEditModel &>(*grid->model());
    const QString error = model.storeRow(row);
    if (error.isEmpty())
        return;
    dialogs_.error(this, error);
    // The row stays in edit: back to it for a correction.
    QSignalBlocker block(grid->selectionModel());
    // If storing row 2 fails on a click into row 5, row 2 becomes current again, in the clicked
    // column. With the signals on, this move would count as leaving row 5 and call storeRowOf for
    // it.
    grid->setCurrentIndex(model.index(row, grid->currentIndex().column()));
}

void TdlgEinstellungen::btnEmailTestClick()
{
    // No mail comes back when the form names no SMTP host.
    const std::optional<TSSLEmail> mail = TestMailFor(form(), context_.mailBase);
    if (!mail) {
        QApplication::beep();
        dialogs_.error(this, tr("Sie haben noch keinen SMTP-Host eingetragen"));
        return;
    }
    // Leaves before the cursor and the button change, since the handler of `finished` undoes
    // exactly one such change.
    if (!mailSender_->send(*mail))
        return;
    btnEmailTest_->setEnabled(false);
    QApplication::setOverrideCursor(Qt::BusyCursor);
}

void TdlgEinstellungen::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Fits the window to the screen once, so that a size the user chose survives a later show.
    // While maximized the step is put off, not used up.
    if (!fitted_ && !isMaximized() && screen()) {
        fitted_ = true;
        setGeometry(FitToScreen(geometry(), screen()->availableGeometry()));
    }
}

// The grids are left first so that the last typed cell takes part in the save.
void TdlgEinstellungen::accept()
{
    // Moving off the rows closes an open cell editor into the model; save() stores the rows.
    closingGrids_ = true;
    devicesGrid_->setCurrentIndex({});
    inputsGrid_->setCurrentIndex({});
    // Cleared before saving, because the dialog stays open after a failed save and its rows must
    // be stored on leaving again.
    closingGrids_ = false;
    // Passes along whether the user typed into the password or the API key, the two fields whose
    // stored values may have been unreadable.
    const QString error = editor_->save(
        form(), KeptUnreadable(unreadable_, edPassword_->isModified(), edApiKey_->isModified()));
    if (!error.isEmpty()) {
        dialogs_.error(this, error);
        return; // still open; nothing committed
    }
    QDialog::accept();
}

// Escape and the window's close button end here too, as QDialog routes both through reject(). An
// error from the editor is shown, but the dialog closes all the same.
void TdlgEinstellungen::reject()
{
    const QString text = editor_->cancel();
    if (!text.isEmpty())
        dialogs_.error(this, text);
    QDialog::reject();
}

// Returns the dialog's result code. Rejected also stands for a dialog that never opened, after the
// user was told why.
int ShowOptionsDialog(QWidget *parent, const fb::ConnectionParams &params, const SecretBox *secrets,
                      TUserDialogs &dialogs, TOptionsDialogContext context)
{
    if (!secrets) {
        // Without the installation's key the credentials could only be stored in clear.
        dialogs.error(parent, TdlgEinstellungen::tr("Der Schlüssel für geschützte Einstellungen "
                                                    "fehlt; die Einstellungen können nicht "
                                                    "bearbeitet werden."));
        return QDialog::Rejected;
    }
    try {
        // Declared before the dialog and therefore destroyed after it: the editor inside the
        // dialog works on this connection to the end.
        fb::Database database(params);
        database.open();
        TdlgEinstellungen dialog(database, *secrets, dialogs, std::move(context), parent);
        return dialog.exec();
    } catch (const std::exception &e) {
        // The database or the key failed before the dialog could be shown.
        dialogs.error(parent, QString::fromUtf8(e.what()));
        return QDialog::Rejected;
    }
}

} // namespace desktop
