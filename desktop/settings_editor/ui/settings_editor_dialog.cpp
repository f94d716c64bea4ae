#include "desktop/settings_editor/ui/settings_editor_dialog.h"

#include "desktop/settings_editor/core/editor_texts.h"
#include "desktop/settings_editor/core/settings_table_model.h"
#include "desktop/settings_editor/core/snapshot_decoder.h"
#include "desktop/settings_editor/core/snapshot_encoder.h"
#include "desktop/settings_editor/core/snapshot_exchange.h"
#include "desktop/settings_editor/core/snapshot_mail.h"
#include "desktop/settings_editor/core/snapshot_report.h"
#include "desktop/settings_editor/core/snapshot_save.h"
#include "desktop/settings_editor/core/snapshot_store.h"
#include "desktop/settings_editor/core/snapshot_writes.h"
#include "desktop/settings_editor/core/value_lists.h"
#include "desktop/settings_editor/core/window_placement.h"
#include "desktop/settings_editor/ui/report_printing.h"
#include "desktop/settings_editor/ui/settings_cell_delegate.h"
#include "platform/firebird/error.h"
#include "platform/logging/logger.h"
#include "shared/settings_snapshot_codec.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QProgressBar>
#include <QPushButton>
#include <QSaveFile>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QStyle>
#include <QTableView>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTreeView>
#include <QVBoxLayout>

namespace settings_editor {

using namespace SettingsVeridaneV26_V27I;

namespace {

QString unknownFirmware()
{
    return EditorTexts::tr(
        "Unbekannte Firmware! Die Daten können nicht angezeigt oder bearbeitet werden!");
}

QPushButton *button(const QString &text, const QString &name, QWidget *parent)
{
    auto *result = new QPushButton(text, parent);
    result->setObjectName(name);
    return result;
}

// Fits a grid's height to its rows, so the layout scrolls instead of every grid.
void autoSizeGrid(QTableView &view)
{
    view.resizeRowsToContents();
    int height = view.horizontalHeader()->sizeHint().height() + 2 * view.frameWidth() + 2;
    height += view.verticalHeader()->length();
    height += view.horizontalScrollBar()->sizeHint().height();
    view.setFixedHeight(height);
}

// A read-only field at least as wide as its whole text.
void fitToText(QLineEdit &edit)
{
    const int frame = edit.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, &edit);
    const QMargins margins = edit.textMargins();
    // QLineEdit keeps two pixels beside the text on either side, and one for the cursor.
    edit.setMinimumWidth(edit.fontMetrics().horizontalAdvance(edit.text()) + 2 * frame +
                         margins.left() + margins.right() + 6);
}

} // namespace

TdlgEditVeridaneProperties::TdlgEditVeridaneProperties(EditorEnvironment environment,
                                                       QWidget *parent)
    : QDialog(parent)
    , m_env(std::move(environment))
    , m_session(*m_env.database)
    , m_watch(m_env.transferSilence)
{
    setObjectName(QStringLiteral("dlgEditVeridaneProperties"));
    setWindowTitle(tr("Einstellungen Veridane"));
    if (!m_env.confirm) {
        m_env.confirm = [](QWidget *parent, const QString &text) {
            return QMessageBox::question(parent, QString(), text) == QMessageBox::Yes;
        };
    }
    if (!m_env.showError) {
        m_env.showError = [](QWidget *parent, const QString &text) {
            QMessageBox box(QMessageBox::Critical, QString(), text, QMessageBox::Ok, parent);
            box.setTextFormat(Qt::PlainText);
            box.exec();
        };
    }
    if (!m_env.showInformation) {
        m_env.showInformation = [](QWidget *parent, const QString &text) {
            QMessageBox box(QMessageBox::Information, QString(), text, QMessageBox::Ok, parent);
            box.setTextFormat(Qt::PlainText);
            box.exec();
        };
    }
    if (!m_env.chooseSaveFile) {
        m_env.chooseSaveFile = [](QWidget *parent, const QString &title, const QString &proposed) {
            QFileDialog dialog(parent, title, QString(), EditorTexts::tr("XML-Dateien (*.xml)"));
            dialog.setObjectName(QStringLiteral("dlgExport"));
            dialog.setAcceptMode(QFileDialog::AcceptSave);
            dialog.setFileMode(QFileDialog::AnyFile);
            // A name typed without extension still gets ".xml".
            dialog.setDefaultSuffix(QStringLiteral("xml"));
            dialog.selectFile(proposed);
            return dialog.exec() == QDialog::Accepted ? dialog.selectedFiles().value(0) : QString();
        };
    }
    if (!m_env.chooseOpenFile) {
        m_env.chooseOpenFile = [](QWidget *parent, const QString &title) {
            return QFileDialog::getOpenFileName(parent, title, QString(),
                                                EditorTexts::tr("XML-Dateien (*.xml)"));
        };
    }
    connect(&m_watch, &TransferWatch::silent, this, &TdlgEditVeridaneProperties::transferSilent);
    connect(&m_mailRun, &MailProgramRun::finished, this, [this](int result) {
        if (result != 0) {
            showError(QStringLiteral("Error sending mail (%1).").arg(result));
        }
    });
    buildLayout();
    // Wide enough for the snapshot list beside the settings' fields and grids; a smaller
    // screen makes it smaller.
    resize(1200, 800);
    fillDevices();
    restorePlacement();
}

TdlgEditVeridaneProperties::~TdlgEditVeridaneProperties()
{
    storePlacement();
}

void TdlgEditVeridaneProperties::restorePlacement()
{
    QRect place = geometry();
    bool maximised = false;
    if (m_env.windowSettings) {
        QSettings &settings = *m_env.windowSettings;
        settings.beginGroup(QStringLiteral("dlgVeridaneProperties"));
        const QRect stored(settings.value(QStringLiteral("Left")).toInt(),
                           settings.value(QStringLiteral("Top")).toInt(),
                           settings.value(QStringLiteral("Width")).toInt(),
                           settings.value(QStringLiteral("Height")).toInt());
        if (settings.contains(QStringLiteral("Width")) && !stored.isEmpty()) {
            place = stored;
            maximised = settings.value(QStringLiteral("WindowState")).toInt() == 2;
        }
        settings.endGroup();
    }
    const QScreen *screen = QGuiApplication::primaryScreen();
    setGeometry(screen ? FitToScreen(place, screen->availableGeometry(), maximised) : place);
    if (maximised) {
        setWindowState(windowState() | Qt::WindowMaximized);
    }
}

void TdlgEditVeridaneProperties::storePlacement()
{
    if (!m_env.windowSettings) {
        return;
    }
    QSettings &settings = *m_env.windowSettings;
    const QRect place = (isMaximized() ? normalGeometry() : geometry());
    settings.beginGroup(QStringLiteral("dlgVeridaneProperties"));
    settings.setValue(QStringLiteral("Left"), place.left());
    settings.setValue(QStringLiteral("Top"), place.top());
    settings.setValue(QStringLiteral("Width"), place.width());
    settings.setValue(QStringLiteral("Height"), place.height());
    settings.setValue(QStringLiteral("WindowState"), isMaximized() ? 2 : 0);
    settings.endGroup();
}

SettingsTableModel &TdlgEditVeridaneProperties::model(const SettingsTable &table)
{
    if (&table == &m_tables.lightFunction) {
        return m_lightModel.functionModel();
    }
    if (&table == &m_tables.lightPoints) {
        return m_lightModel.pointModel();
    }
    for (auto &[owner, model] : m_models) {
        if (owner == &table) {
            return *model;
        }
    }
    throw std::out_of_range("table without a model");
}

QGroupBox *TdlgEditVeridaneProperties::remarkGroup(const QString &caption, int labelGroup,
                                                   QWidget *extra)
{
    auto *group = new QGroupBox(caption, m_layoutArea);
    auto *layout = new QVBoxLayout(group);
    if (labelGroup > 0) {
        auto *remarkRow = new QHBoxLayout;
        remarkRow->addWidget(new QLabel(tr("Bemerkung"), group));
        auto *remark = new QLineEdit(group);
        remark->setMaxLength(30);
        remark->setReadOnly(true);
        remark->setObjectName(QStringLiteral("remark%1").arg(labelGroup));
        connect(remark, &QLineEdit::textEdited, this, [this] { m_modifiedTexte = true; });
        remarkRow->addWidget(remark);
        layout->addLayout(remarkRow);
        m_remarkEdits.emplace_back(labelGroup, remark);
    }
    if (extra) {
        layout->addWidget(extra);
    }
    return group;
}

QWidget *TdlgEditVeridaneProperties::tableGroup(const QString &caption, SettingsTable &table,
                                                int labelGroup, QWidget *extra)
{
    QGroupBox *group = remarkGroup(caption, labelGroup, extra);
    auto model = std::make_unique<SettingsTableModel>();
    model->setTable(&table);
    model->setSockets(&m_socketPercents);
    connect(model.get(), &SettingsTableModel::edited, this, [this] { m_modifiedTexte = true; });
    auto *view = new QTableView(group);
    view->setObjectName(QStringLiteral("grid_%1").arg(caption));
    view->setModel(model.get());
    view->setItemDelegate(new SettingsCellDelegate(view));
    view->verticalHeader()->hide();
    group->layout()->addWidget(view);
    m_views.push_back(view);
    m_models.emplace_back(&table, std::move(model));
    return group;
}

QWidget *TdlgEditVeridaneProperties::lightFunctionGroup()
{
    QGroupBox *group = remarkGroup(tr("Lichtfunktion"), GroupLichtfunktion);
    m_lightModel.setTables(&m_tables.lightFunction, &m_tables.lightPoints);
    connect(&m_lightModel, &LightFunctionModel::edited, this, [this] { m_modifiedTexte = true; });
    m_lightView = new QTreeView(group);
    m_lightView->setObjectName(QStringLiteral("grid_Lichtfunktion"));
    m_lightView->setModel(&m_lightModel);
    m_lightView->setItemDelegate(new SettingsCellDelegate(m_lightView));
    m_lightView->setEditTriggers(QAbstractItemView::DoubleClicked |
                                 QAbstractItemView::EditKeyPressed |
                                 QAbstractItemView::AnyKeyPressed);
    m_lightView->setUniformRowHeights(true);
    group->layout()->addWidget(m_lightView);
    return group;
}

void TdlgEditVeridaneProperties::buildLayout()
{
    auto *root = new QVBoxLayout(this);

    m_topBar = new QWidget(this);
    auto *top = new QHBoxLayout(m_topBar);
    m_ok = button(QStringLiteral("OK"), QStringLiteral("btnOK"), m_topBar);
    m_ok->setDefault(true);
    m_devices = new QComboBox(m_topBar);
    m_devices->setObjectName(QStringLiteral("cbVeridane"));
    m_download = button(tr("Veridane -> PC"), QStringLiteral("btnPropertiesDownload"), m_topBar);
    m_upload = button(tr("PC -> Veridane"), QStringLiteral("btnPropertiesUpload"), m_topBar);
    m_progress = new QProgressBar(m_topBar);
    m_progress->setObjectName(QStringLiteral("cxpbUpDownload"));
    m_progress->setRange(0, 100);
    m_progress->hide();
    m_print = button(tr("Drucken"), QStringLiteral("btnPrint"), m_topBar);
    top->addWidget(m_ok);
    top->addWidget(m_devices, 1);
    top->addWidget(new QLabel(tr("Einstellungen laden:"), m_topBar));
    top->addWidget(m_download);
    top->addWidget(m_upload);
    top->addWidget(m_progress);
    top->addWidget(m_print);
    root->addWidget(m_topBar);

    auto *body = new QHBoxLayout;
    m_leftPane = new QWidget(this);
    auto *left = new QVBoxLayout(m_leftPane);
    auto *fileButtons = new QHBoxLayout;
    m_export = button(tr("&Export"), QStringLiteral("btnExport"), m_leftPane);
    m_import = button(tr("&Import"), QStringLiteral("btnImport"), m_leftPane);
    m_email = button(tr("&E-Mail"), QStringLiteral("btnEmail"), m_leftPane);
    fileButtons->addWidget(m_export);
    fileButtons->addWidget(m_import);
    fileButtons->addWidget(m_email);
    m_delete = button(tr("&Löschen"), QStringLiteral("btnDelete"), m_leftPane);
    fileButtons->addWidget(m_delete);
    left->addLayout(fileButtons);
    m_snapshotGrid = new QTableWidget(0, 3, m_leftPane);
    m_snapshotGrid->setObjectName(QStringLiteral("grDevice"));
    m_snapshotGrid->setHorizontalHeaderLabels(
        {tr("Gespeichert am"), tr("Firmware"), tr("Bemerkungen")});
    m_snapshotGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_snapshotGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_snapshotGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_snapshotGrid->verticalHeader()->hide();
    left->addWidget(m_snapshotGrid);
    body->addWidget(m_leftPane, 1);

    m_rightPane = new QWidget(this);
    auto *right = new QVBoxLayout(m_rightPane);
    auto *editButtons = new QHBoxLayout;
    m_edit = button(tr("&Bearbeiten"), QStringLiteral("btnEditPropertys"), m_rightPane);
    m_save = button(tr("&Speichern"), QStringLiteral("btnSavePropterys"), m_rightPane);
    m_cancel = button(tr("&Abbruch"), QStringLiteral("btnCancelPropterys"), m_rightPane);
    m_save->setEnabled(false);
    m_cancel->setEnabled(false);
    m_upload->setEnabled(false);
    editButtons->addWidget(m_edit);
    editButtons->addWidget(m_save);
    editButtons->addWidget(m_cancel);
    right->addLayout(editButtons);

    auto *scroll = new QScrollArea(m_rightPane);
    scroll->setWidgetResizable(true);
    m_layoutArea = new QWidget(scroll);
    m_layoutArea->setObjectName(QStringLiteral("dxLayoutControl"));
    auto *groups = new QVBoxLayout(m_layoutArea);

    // One field a line, each as wide as the group: a time, a firmware text and a remark shown
    // whole.
    auto *snapshotInfo = new QWidget(m_layoutArea);
    auto *info = new QFormLayout(snapshotInfo);
    info->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    info->setContentsMargins(0, 0, 0, 0);
    m_savedAt = new QLineEdit(snapshotInfo);
    m_firmware = new QLineEdit(snapshotInfo);
    m_remark = new QLineEdit(snapshotInfo);
    for (auto [caption, edit, name] :
         {std::tuple{tr("vom Gerät gelesen"), m_savedAt, "cxdeDatumZeit"},
          std::tuple{tr("Firmwareversion"), m_firmware, "cxteFirmwareversion"},
          std::tuple{tr("Bemerkungen"), m_remark, "cxteBemerkungen"}}) {
        edit->setReadOnly(true);
        edit->setObjectName(QString::fromLatin1(name));
        auto *label = new QLabel(caption, snapshotInfo);
        label->setBuddy(edit);
        info->addRow(label, edit);
    }
    groups->addWidget(tableGroup(tr("System"), m_tables.system, 0, snapshotInfo));
    for (int s = 1; s <= SensorInputs; ++s) {
        auto *kind = new QLabel(m_layoutArea);
        kind->setObjectName(QStringLiteral("cxteSensorRegelart%1").arg(s));
        m_sensorKinds.push_back(kind);
        QWidget *group = tableGroup(tr("Sensor %1").arg(s),
                                    m_tables.sensors[static_cast<std::size_t>(s - 1)], s, kind);
        m_sensorGroups.push_back(group);
        groups->addWidget(group);
    }
    groups->addWidget(tableGroup(tr("Strömungssimulation"), m_tables.current, GroupStroemung));
    groups->addWidget(tableGroup(tr("Tag / Nacht Simulation"), m_tables.dayNight, GroupTagNacht));
    groups->addWidget(tableGroup(tr("Mondphase"), m_tables.moon, GroupMondphase));
    auto *feedingControls = new QWidget(m_layoutArea);
    groups->addWidget(
        tableGroup(tr("Futterpause"), m_tables.feedingPause, GroupFutterpause, feedingControls));
    groups->addWidget(tableGroup(tr("Futterpause Zeiten"), m_tables.feedingPauseControls, 0));
    groups->addWidget(lightFunctionGroup());
    groups->addWidget(tableGroup(tr("Zeitschaltuhr"), m_tables.timer, GroupZeitschaltuhr));
    groups->addWidget(tableGroup(tr("Intervall"), m_tables.interval, GroupIntervall));
    groups->addWidget(tableGroup(tr("Steckdosen"), m_tables.sockets, 0));
    scroll->setWidget(m_layoutArea);
    right->addWidget(scroll, 1);
    body->addWidget(m_rightPane, 3);
    root->addLayout(body, 1);
    m_layoutArea->hide();

    connect(m_ok, &QPushButton::clicked, this, &TdlgEditVeridaneProperties::accept);
    connect(m_devices, &QComboBox::currentIndexChanged, this,
            &TdlgEditVeridaneProperties::deviceChanged);
    connect(m_snapshotGrid, &QTableWidget::currentCellChanged, this, [this](int row) {
        if (!m_loading && row != m_focused) {
            saveTexts();
            m_focused = row;
            showFocused();
        }
    });
    connect(m_edit, &QPushButton::clicked, this, [this] { setEditing(true); });
    connect(m_save, &QPushButton::clicked, this, &TdlgEditVeridaneProperties::save);
    connect(m_cancel, &QPushButton::clicked, this, &TdlgEditVeridaneProperties::cancelEdit);
    connect(m_download, &QPushButton::clicked, this, &TdlgEditVeridaneProperties::download);
    connect(m_upload, &QPushButton::clicked, this, &TdlgEditVeridaneProperties::upload);
    connect(m_export, &QPushButton::clicked, this, &TdlgEditVeridaneProperties::exportSnapshot);
    connect(m_import, &QPushButton::clicked, this, &TdlgEditVeridaneProperties::importSnapshot);
    connect(m_delete, &QPushButton::clicked, this, &TdlgEditVeridaneProperties::deleteSnapshot);
    connect(m_email, &QPushButton::clicked, this, &TdlgEditVeridaneProperties::mailSnapshot);
    connect(m_print, &QPushButton::clicked, this, &TdlgEditVeridaneProperties::printSnapshot);
}

void TdlgEditVeridaneProperties::fillDevices()
{
    const QStringList names =
        withStore([](SnapshotStore &store) { return store.activeDeviceNames(); });
    m_loading = true;
    m_devices->clear();
    m_devices->addItems(names);
    m_loading = false;
    if (names.isEmpty()) {
        updateButtons();
        return;
    }
    m_devices->setCurrentIndex(0);
    deviceChanged();
}

void TdlgEditVeridaneProperties::deviceChanged()
{
    if (m_loading) {
        return;
    }
    // The texts belong to the device they were typed for.
    saveTexts();
    struct DeviceRead
    {
        int veridaneId = -1;
        QStringList socketNames;
        std::vector<SnapshotRow> snapshots;
    };
    DeviceRead read;
    try {
        read = withStore([this](SnapshotStore &store) {
            DeviceRead device;
            device.veridaneId = store.deviceId(m_devices->currentText()).value_or(-1);
            if (device.veridaneId >= 0) {
                device.socketNames = store.socketNames(device.veridaneId);
                device.snapshots = store.snapshots(device.veridaneId);
            }
            return device;
        });
    } catch (const fb::Error &error) {
        showError(m_session.failure(error).userText());
        // An unread device would show an empty list, as if it had no snapshots: the choice
        // goes back to the device whose list is still shown.
        m_loading = true;
        m_devices->setCurrentIndex(m_deviceIndex);
        m_loading = false;
        return;
    }
    m_deviceIndex = m_devices->currentIndex();
    m_veridaneId = read.veridaneId;
    m_socketNames = std::move(read.socketNames);
    showSnapshots(std::move(read.snapshots), std::nullopt);
}

void TdlgEditVeridaneProperties::reloadSnapshots(const std::optional<SnapshotKey> &focus)
{
    std::vector<SnapshotRow> rows;
    if (m_veridaneId >= 0) {
        try {
            rows =
                withStore([this](SnapshotStore &store) { return store.snapshots(m_veridaneId); });
        } catch (const fb::Error &error) {
            // The list keeps what it showed: an empty one would look like deleted snapshots.
            showError(m_session.failure(error).userText());
            return;
        }
    }
    showSnapshots(std::move(rows), focus);
}

void TdlgEditVeridaneProperties::showSnapshots(std::vector<SnapshotRow> rows,
                                               const std::optional<SnapshotKey> &focus)
{
    m_snapshots = std::move(rows);
    m_loading = true;
    m_snapshotGrid->setRowCount(static_cast<int>(m_snapshots.size()));
    int focusRow = m_snapshots.empty() ? -1 : 0;
    for (int row = 0; row < static_cast<int>(m_snapshots.size()); ++row) {
        const SnapshotRow &snapshot = m_snapshots[static_cast<std::size_t>(row)];
        m_snapshotGrid->setItem(row, 0,
                                new QTableWidgetItem(snapshot.gespeichertAm.toString(
                                    QStringLiteral("dd.MM.yyyy HH:mm:ss"))));
        m_snapshotGrid->setItem(row, 1, new QTableWidgetItem(snapshot.firmware));
        m_snapshotGrid->setItem(row, 2, new QTableWidgetItem(snapshot.bemerkungen));
        if (focus && snapshot.key() == *focus) {
            focusRow = row;
        }
    }
    m_snapshotGrid->resizeColumnsToContents();
    if (focusRow >= 0) {
        m_snapshotGrid->setCurrentCell(focusRow, 0);
    }
    m_loading = false;
    m_focused = focusRow;
    showFocused();
}

std::optional<SnapshotRow> TdlgEditVeridaneProperties::focusedSnapshot() const
{
    if (m_focused < 0 || m_focused >= static_cast<int>(m_snapshots.size())) {
        return std::nullopt;
    }
    return m_snapshots[static_cast<std::size_t>(m_focused)];
}

void TdlgEditVeridaneProperties::focusSnapshot(int row)
{
    m_snapshotGrid->setCurrentCell(row, 0);
}

void TdlgEditVeridaneProperties::showFocused()
{
    const std::optional<SnapshotRow> focused = focusedSnapshot();
    if (!focused) {
        m_layoutShown = false;
        updateButtons();
        return;
    }
    m_savedAt->setText(focused->gespeichertAm.toString(QStringLiteral("dd.MM.yyyy HH:mm:ss")));
    m_firmware->setText(focused->firmware);
    m_remark->setText(focused->bemerkungen);
    for (QLineEdit *edit : {m_savedAt, m_firmware, m_remark}) {
        fitToText(*edit);
        edit->setCursorPosition(0); // a remark longer than the pane shows its beginning
    }
    const std::optional<SettingsLayout> layout = LayoutOf(*focused);
    if (!layout) {
        m_layoutShown = false;
        updateButtons();
        QApplication::beep();
        showError(unknownFirmware());
        return;
    }
    m_image = DecodeControlData(QByteArrayView(focused->controlData), *layout);
    m_sockets = DecodeSocketData(QByteArrayView(focused->socketData));
    QHash<QPair<int, int>, QString> labels;
    try {
        labels = withStore([this](SnapshotStore &store) { return store.labels(m_veridaneId); });
    } catch (const fb::Error &error) {
        // The settings are still shown, without labels.
        showError(m_session.failure(error).userText());
    }
    DecodeContext context;
    context.isV27I = *layout == SettingsLayout::V27I;
    context.fwTyp = focused->fwTyp;
    context.fwVersion = focused->fwVersion;
    context.dadSpez = focused->firmware.contains(QLatin1String("DAD"));
    context.socketNames =
        m_socketNames.isEmpty() ? QStringList{tr("Nicht ausgewählt")} : m_socketNames;
    context.label = [&labels](int group, int k) {
        return labels.value({group, k});
    };
    m_tables = DecodeSnapshot(m_image, m_sockets, context);
    m_socketPercents.reset(m_sockets, m_tables.all());
    applyTables();
    m_layoutShown = true;
    m_modifiedTexte = false;
    updateButtons();
}

void TdlgEditVeridaneProperties::applyTables()
{
    const bool expert = m_tables.system.rowCount() > 0 &&
                        m_tables.system.value(0, QStringLiteral("ProgStufe")).toInt() == 1;
    for (std::size_t i = 0; i < m_models.size(); ++i) {
        SettingsTableModel &model = *m_models[i].second;
        model.setTable(model.table());
        QTableView *view = m_views[i];
        for (int column = 0; column < model.columnCount(); ++column) {
            view->setColumnHidden(column, !model.columnShown(column, expert));
        }
        view->resizeColumnsToContents(); // captions and values whole
        autoSizeGrid(*view);
    }
    // Every function with its points beneath it: too long to fit, the grid scrolls.
    m_lightModel.setTables(&m_tables.lightFunction, &m_tables.lightPoints);
    for (int column = 0; column < m_lightModel.columnCount(); ++column) {
        m_lightView->setColumnHidden(column, !m_lightModel.columnShown(column, expert));
    }
    m_lightView->expandAll();
    for (int column = 0; column < m_lightModel.columnCount(); ++column) {
        m_lightView->resizeColumnToContents(column);
    }
    m_lightView->setFixedHeight(520);
    m_lightView->setCurrentIndex(m_lightModel.index(0, 0));
    for (auto &[group, edit] : m_remarkEdits) {
        edit->setText(m_tables.remarks.value(group));
    }
    for (int s = 0; s < SensorInputs; ++s) {
        m_sensorKinds[static_cast<std::size_t>(s)]->setText(
            m_tables.sensorKindTexts[static_cast<std::size_t>(s)]);
        m_views[static_cast<std::size_t>(s + 1)]->setVisible(
            m_tables.sensorKinds[static_cast<std::size_t>(s)] != 0);
    }
}

void TdlgEditVeridaneProperties::updateButtons()
{
    const std::optional<SnapshotRow> focused = focusedSnapshot();
    ButtonStates states = UpdateButtons(focused, m_veridaneId,
                                        m_env.devices ? DeviceStateOf(*m_env.devices, m_veridaneId)
                                                      : DeviceLinkState{});
    states.layoutShown = states.layoutShown && m_layoutShown;
    m_layoutArea->setVisible(states.layoutShown);
    if (m_mode != Mode::Browsing) {
        return;
    }
    m_print->setEnabled(states.layoutShown);
    m_edit->setEnabled(states.layoutShown);
    m_email->setEnabled(states.layoutShown);
    m_export->setEnabled(states.layoutShown);
    m_import->setEnabled(states.importFile);
    m_delete->setEnabled(focused.has_value());
    m_download->setEnabled(states.download);
    m_upload->setEnabled(states.upload);
}

void TdlgEditVeridaneProperties::setEditing(bool editing)
{
    m_mode = editing ? Mode::Editing : Mode::Browsing;
    for (auto &[table, model] : m_models) {
        model->setEditable(editing && table != &m_tables.feedingPauseControls &&
                           table != &m_tables.sockets);
    }
    m_lightModel.setEditable(editing);
    for (auto &[group, edit] : m_remarkEdits) {
        edit->setReadOnly(!editing);
    }
    m_save->setEnabled(editing);
    m_cancel->setEnabled(editing);
    for (QWidget *widget : std::initializer_list<QWidget *>{m_edit, m_export, m_import, m_email,
                                                            m_delete, m_ok, m_print, m_download,
                                                            m_upload, m_devices, m_snapshotGrid}) {
        widget->setEnabled(!editing);
    }
    if (!editing) {
        updateButtons();
    }
}

void TdlgEditVeridaneProperties::saveTexts()
{
    if (!m_modifiedTexte || m_veridaneId < 0 || !m_layoutShown) {
        return;
    }
    m_modifiedTexte = false;
    // The session keeps the labels for a retry after a lost link; one that cannot be written
    // now leaves them all to the next save.
    bool stored = true;
    // The labels as the transaction holds them, for a Cancel to put back.
    QHash<QPair<int, int>, QVariant> before;
    try {
        before = withStore([this](SnapshotStore &store) { return store.labelRows(m_veridaneId); });
    } catch (const fb::Error &error) {
        m_session.failure(error);
        m_modifiedTexte = true;
        return;
    }
    auto storeLabel = [&](int group, int row, const QString &text) {
        if (!stored) {
            return;
        }
        const auto found = before.constFind({group, row});
        try {
            m_session.execute(LabelWrite(
                m_veridaneId, group, row, text,
                found == before.cend() ? std::nullopt : std::optional<QVariant>(found.value())));
        } catch (const fb::Error &error) {
            m_session.failure(error);
            stored = false;
            m_modifiedTexte = true;
        }
    };
    auto storeTable = [&](int group, const SettingsTable &table) {
        for (int row = 0; row < table.rowCount(); ++row) {
            storeLabel(group, table.value(row, QStringLiteral("Vorgang")).toInt(),
                       table.value(row, QStringLiteral("Bezeichnung")).toString());
        }
    };
    for (int s = 1; s <= SensorInputs; ++s) {
        storeTable(s, m_tables.sensors[static_cast<std::size_t>(s - 1)]);
    }
    const std::pair<int, const SettingsTable *> groups[] = {
        {GroupStroemung, &m_tables.current},
        {GroupTagNacht, &m_tables.dayNight},
        {GroupMondphase, &m_tables.moon},
        {GroupFutterpause, &m_tables.feedingPause},
        {GroupLichtfunktion, &m_tables.lightFunction},
        {GroupZeitschaltuhr, &m_tables.timer},
        {GroupIntervall, &m_tables.interval}};
    for (const auto &[group, table] : groups) {
        storeTable(group, *table);
    }
    for (const auto &[group, edit] : m_remarkEdits) {
        storeLabel(group, 0, edit->text());
    }
}

void TdlgEditVeridaneProperties::save()
{
    const std::optional<SnapshotRow> focused = focusedSnapshot();
    const std::optional<SettingsLayout> layout = focused ? LayoutOf(*focused) : std::nullopt;
    if (!layout) {
        setEditing(false);
        return;
    }
    const EncodeResult encoded =
        EncodeSnapshot(m_tables, m_image, m_sockets,
                       {*layout == SettingsLayout::V27I,
                        HasSecondAlarmLimits(focused->fwTyp, focused->fwVersion)});
    if (!encoded.ok()) {
        showError(encoded.error);
        return;
    }
    m_modifiedTexte = true;
    const QString deviceFirmware =
        m_env.devices ? DeviceStateOf(*m_env.devices, m_veridaneId).firmware : QString();
    SnapshotRow base;
    try {
        base = SaveBase(m_session, *focused, m_unsettledSave);
    } catch (const fb::Error &error) {
        showError(m_session.failure(error).userText());
        return; // still editing, for another try
    }
    const SaveStep step =
        PlanSave(base, EncodeControlData(encoded.image, *layout), EncodeSocketData(encoded.sockets),
                 deviceFirmware, QDateTime::currentDateTime());
    if (step.kind == SaveStep::Kind::Refused) {
        // Nothing of the snapshot is stored, but edit mode ends as after any save: the labels
        // and everything else of the transaction become permanent.
        saveTexts();
        setEditing(false);
        commitAndRestart();
        reloadSnapshots(focused->key());
        showInformation(step.message);
        return;
    }
    try {
        m_session.execute(step.kind == SaveStep::Kind::Insert ? SnapshotInsert(step.row)
                                                              : SnapshotUpdate(base, step.row));
    } catch (const fb::Error &error) {
        showError(m_session.failure(error).userText());
        return; // still editing, for another try
    }
    m_unsettledSave = step.row;
    saveTexts();
    if (!commitAndRestart()) {
        return; // still editing, the tables as the user left them
    }
    m_unsettledSave.reset();
    setEditing(false);
    reloadSnapshots(step.row.key());
}

void TdlgEditVeridaneProperties::cancelEdit()
{
    m_unsettledSave.reset();
    const std::optional<SnapshotRow> focused = focusedSnapshot();
    setEditing(false);
    saveTexts();
    reloadSnapshots(focused ? std::optional(focused->key()) : std::nullopt);
}

void TdlgEditVeridaneProperties::download()
{
    startTransfer(DownloadConfigMessage(m_veridaneId));
}

void TdlgEditVeridaneProperties::upload()
{
    const std::optional<SnapshotRow> focused = focusedSnapshot();
    if (!focused) {
        return;
    }
    if (const std::optional<QString> refusal = UploadRefusal(*focused)) {
        showError(*refusal);
        return;
    }
    if (!m_env.confirm(this, tr("Wollen sie die ausgewählte Konfiguration wirklich "
                                "zum Gerät hochladen? Dabei geht die aktuelle "
                                "Konfiguration verloren!"))) {
        return;
    }
    // The service reads the snapshot from its own connection: it must be committed.
    saveTexts();
    if (!commitAndRestart()) {
        return;
    }
    startTransfer(UploadConfigMessage(m_veridaneId, focused->gespeichertAm));
}

void TdlgEditVeridaneProperties::startTransfer(const QString &message)
{
    m_mode = Mode::Transferring;
    for (QWidget *pane : {m_topBar, m_leftPane, m_rightPane}) {
        pane->setEnabled(false);
    }
    m_download->setEnabled(false);
    m_upload->setEnabled(false);
    if (!m_env.sendMessage || !m_env.sendMessage(message)) {
        endTransfer();
        showError(tr("Die Anfrage konnte nicht an den Dienst gesendet werden."));
        return;
    }
    m_watch.start();
}

void TdlgEditVeridaneProperties::endTransfer()
{
    m_watch.finish();
    m_mode = Mode::Browsing;
    for (QWidget *pane : {m_topBar, m_leftPane, m_rightPane}) {
        pane->setEnabled(true);
    }
    m_progress->hide();
    updateButtons();
}

void TdlgEditVeridaneProperties::transferSilent()
{
    if (m_mode != Mode::Transferring) {
        return;
    }
    endTransfer();
    showError(tr("Der Dienst hat die Übertragung nicht beendet."));
}

void TdlgEditVeridaneProperties::RefreshItems()
{
    m_watch.poke();
    // A snapshot stored by another transfer must not replace what the user is editing.
    if (m_mode == Mode::Editing) {
        return;
    }
    reloadSnapshots(std::nullopt);
    m_progress->hide();
}

void TdlgEditVeridaneProperties::RefreshProgress(int count)
{
    m_watch.poke();
    const std::optional<SnapshotRow> focused = focusedSnapshot();
    m_progress->setVisible(count > 0);
    m_progress->setValue(
        ProgressPercent(count, focused ? focused->fwTyp : 2, focused ? focused->fwVersion : 27));
}

void TdlgEditVeridaneProperties::FinishCommunication()
{
    if (m_mode == Mode::Transferring) {
        endTransfer();
    }
}

void TdlgEditVeridaneProperties::DevicesChanged()
{
    updateButtons();
}

bool TdlgEditVeridaneProperties::commitAndRestart()
{
    const desktop::SessionResult result = m_session.commitAndContinue();
    if (!result.stored()) {
        showError(result.userText());
        return false;
    }
    return true;
}

void TdlgEditVeridaneProperties::accept()
{
    saveTexts();
    const desktop::SessionResult result = m_session.commit();
    if (!result.stored()) {
        showError(result.userText());
        return; // stays open for another try
    }
    QDialog::accept();
}

void TdlgEditVeridaneProperties::reject()
{
    // Closing without OK drops everything since the last commit.
    const QString text = m_session.rollback().userText();
    if (!text.isEmpty()) {
        showError(text);
    }
    QDialog::reject();
}

std::optional<SnapshotRow> TdlgEditVeridaneProperties::readFocused()
{
    const std::optional<SnapshotRow> focused = focusedSnapshot();
    if (!focused) {
        return std::nullopt;
    }
    try {
        std::optional<SnapshotRow> row =
            withStore([&focused](SnapshotStore &store) { return store.snapshot(focused->key()); });
        if (!row) {
            showError(tr("Der Datensatz wurde nicht gefunden."));
        }
        return row;
    } catch (const fb::Error &error) {
        showError(m_session.failure(error).userText());
        return std::nullopt;
    }
}

bool TdlgEditVeridaneProperties::writeExchangeFile(const QString &path, const SnapshotRow &row)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(WriteExchangeXml(row)) < 0 ||
        !file.commit()) {
        showError(
            tr("Die Datei %1 konnte nicht geschrieben werden: %2").arg(path, file.errorString()));
        return false;
    }
    return true;
}

void TdlgEditVeridaneProperties::exportSnapshot()
{
    const QString path = m_env.chooseSaveFile(this, tr("Konfiguration exportieren..."),
                                              ExportFileName(QDateTime::currentDateTime()));
    if (path.isEmpty()) {
        return;
    }
    const std::optional<SnapshotRow> row = readFocused();
    if (!row) {
        return;
    }
    if (!writeExchangeFile(path, *row)) {
        return;
    }
    QApplication::beep();
    showInformation(tr("Die gewählte Konfiguration wurde erfolgreich exportiert."));
}

void TdlgEditVeridaneProperties::importSnapshot()
{
    if (m_veridaneId < 0) {
        return;
    }
    const QString path = m_env.chooseOpenFile(this, tr("Konfiguration importieren..."));
    if (path.isEmpty()) {
        return;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        showError(tr("Die Datei %1 konnte nicht gelesen werden: %2").arg(path, file.errorString()));
        return;
    }
    if (file.size() > MaxExchangeFileSize) {
        showError(tr("Die Datei kann nicht importiert werden: sie ist größer als 1 MB."));
        return;
    }
    const ImportResult result = ReadExchangeXml(file.read(MaxExchangeFileSize + 1), m_veridaneId,
                                                QDateTime::currentDateTime());
    if (!result.row) {
        showError(result.error);
        return;
    }
    try {
        // Stays uncommitted until OK or the next save, and is written again after a lost link.
        m_session.execute(SnapshotInsert(*result.row));
    } catch (const fb::Error &error) {
        showError(m_session.failure(error).userText());
        return;
    }
    reloadSnapshots(result.row->key());
    QApplication::beep();
    showInformation(tr("Die gewählte Konfiguration wurde erfolgreich importiert."));
}

void TdlgEditVeridaneProperties::deleteSnapshot()
{
    const std::optional<SnapshotRow> focused = focusedSnapshot();
    if (!focused || !m_env.confirm(this, tr("Soll der ausgewählte Datensatz gelöscht werden?"))) {
        return;
    }
    try {
        // Stays uncommitted until OK or the next save.
        m_session.execute(SnapshotRemove(*focused));
    } catch (const fb::Error &error) {
        showError(m_session.failure(error).userText());
        return;
    }
    saveTexts();
    reloadSnapshots(std::nullopt);
}

QString TdlgEditVeridaneProperties::mailFolder() const
{
    return m_mailFolder ? m_mailFolder->path() : QString();
}

void TdlgEditVeridaneProperties::mailSnapshot()
{
    const std::optional<SnapshotRow> row = readFocused();
    if (!row) {
        return;
    }
    // Private to the user, removed with the dialog: the mail program reads the file later.
    if (!m_mailFolder) {
        m_mailFolder = std::make_unique<QTemporaryDir>();
    }
    if (!m_mailFolder->isValid()) {
        showError(m_mailFolder->errorString());
        m_mailFolder.reset();
        return;
    }
    const QString path = m_mailFolder->filePath(MailFileName(row->firmware));
    if (!writeExchangeFile(path, *row)) {
        return;
    }
    const QStringList arguments = XdgEmailArguments(
        m_env.serviceMailAddress, MailSubject(m_env.versionText), MailBody(), path);
    m_mailRun.start(m_env.mailProgram, arguments);
}

QString TdlgEditVeridaneProperties::reportHtml() const
{
    ReportHeader header;
    header.device = m_devices->currentText();
    header.savedAt = m_savedAt->text();
    header.firmware = m_firmware->text();
    header.remark = m_remark->text();
    const bool expert = m_tables.system.rowCount() > 0 &&
                        m_tables.system.value(0, QStringLiteral("ProgStufe")).toInt() == 1;
    return ReportHtml(m_tables, header, expert);
}

bool TdlgEditVeridaneProperties::printToPdf(const QString &path)
{
    if (!m_layoutShown) {
        return false;
    }
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
    SetUpReportPrinter(printer);
    PrintReport(reportHtml(), printer);
    return QFile::exists(path);
}

void TdlgEditVeridaneProperties::printSnapshot()
{
    if (!m_layoutShown) {
        return;
    }
    QPrinter printer(QPrinter::HighResolution);
    SetUpReportPrinter(printer);
    QPrintPreviewDialog preview(&printer, this);
    const QString html = reportHtml();
    connect(&preview, &QPrintPreviewDialog::paintRequested, this,
            [&html](QPrinter *target) { PrintReport(html, *target); });
    preview.exec();
}

void TdlgEditVeridaneProperties::showError(const QString &text)
{
    m_env.showError(this, text);
}

void TdlgEditVeridaneProperties::showInformation(const QString &text)
{
    m_env.showInformation(this, text);
}

} // namespace settings_editor
