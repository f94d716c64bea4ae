/*
 * Builds one column of group boxes over the editor's tables and keeps the widgets in step with
 * them. The widgets are created once, in the constructor; showTables then refills them after each
 * decode and setEditable switches between reading and editing. Grids and their models sit in two
 * parallel lists, so the order in which the constructor adds groups decides which index belongs to
 * which table. Edits travel the other way: models and remark fields report to the editor through
 * labelsEdited, and remark texts are handed over with setRemark.
 */
#include "desktop/settings_editor/ui/settings_layout_panel.h"

#include "desktop/settings_editor/core/light_function_model.h"
#include "desktop/settings_editor/core/settings_table_model.h"
#include "desktop/settings_editor/core/snapshot_editor.h"
#include "desktop/settings_editor/ui/settings_cell_delegate.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QStyle>
#include <QTableView>
#include <QTreeView>
#include <QVBoxLayout>
#include <stdexcept>

namespace settings_editor {

namespace {

// Fits a grid's height to its rows, so the layout scrolls instead of every grid.
void autoSizeGrid(QTableView &view)
{
    // Rows are sized first because the vertical header's length is the sum of the row heights,
    // even while that header is hidden. The scroll bar's height is always included, so a bar that
    // appears does not cover the last row. With a header of 24, a frame of 1, rows of 90 and a bar
    // of 14 the height is 24 + 2 + 2 + 90 + 14 = 132.
    view.resizeRowsToContents();
    int height = view.horizontalHeader()->sizeHint().height() + 2 * view.frameWidth() + 2;
    height += view.verticalHeader()->length();
    height += view.horizontalScrollBar()->sizeHint().height();
    view.setFixedHeight(height);
}

// A read-only field at least as wide as its whole text.
void fitToText(QLineEdit &edit)
{
    // The width is measured from the current text, so this has to run after setText. A text of 200
    // pixels with a frame of 2 and no margins gives 200 + 4 + 6 = 210.
    const int frame = edit.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, &edit);
    const QMargins margins = edit.textMargins();
    // QLineEdit keeps two pixels beside the text on either side, and one for the cursor.
    edit.setMinimumWidth(edit.fontMetrics().horizontalAdvance(edit.text()) + 2 * frame +
                         margins.left() + margins.right() + 6);
}

} // namespace

// The editor is kept by reference and has to outlive the panel. The light model exists before the
// body runs because lightFunctionGroup binds it to its tree.
SettingsLayoutPanel::SettingsLayoutPanel(SnapshotEditor &editor, QWidget *parent)
    : QWidget(parent)
    , m_editor(editor)
    , m_lightModel(std::make_unique<LightFunctionModel>())
{
    setObjectName(QStringLiteral("dxLayoutControl"));
    auto *groups = new QVBoxLayout(this);
    SnapshotTables &tables = m_editor.tables();

    // One field a line, each as wide as the group: a time, a firmware text and a remark shown
    // whole.
    auto *snapshotInfo = new QWidget(this);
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
    // Label group 0 means that the group gets no remark line. This grid has to be added first: it
    // takes index 0 of m_views, and the sensor grids are found by counting from there.
    groups->addWidget(tableGroup(tr("System"), tables.system, 0, snapshotInfo));
    // The sensor number counts from 1 and doubles as the label group of its remark, while the
    // tables and kind labels count from 0. Sensor 1 therefore uses tables.sensors[0],
    // m_sensorKinds[0] and m_views[1].
    for (int s = 1; s <= SensorInputs; ++s) {
        auto *kind = new QLabel(this);
        kind->setObjectName(QStringLiteral("cxteSensorRegelart%1").arg(s));
        m_sensorKinds.push_back(kind);
        groups->addWidget(tableGroup(tr("Sensor %1").arg(s),
                                     tables.sensors[static_cast<std::size_t>(s - 1)], s, kind));
    }
    groups->addWidget(tableGroup(tr("Strömungssimulation"), tables.current, GroupStroemung));
    groups->addWidget(tableGroup(tr("Tag / Nacht Simulation"), tables.dayNight, GroupTagNacht));
    groups->addWidget(tableGroup(tr("Mondphase"), tables.moon, GroupMondphase));
    auto *feedingControls = new QWidget(this);
    groups->addWidget(
        tableGroup(tr("Futterpause"), tables.feedingPause, GroupFutterpause, feedingControls));
    groups->addWidget(tableGroup(tr("Futterpause Zeiten"), tables.feedingPauseControls, 0));
    // Adds nothing to m_views or m_models, so the grids after it still pair up by index.
    groups->addWidget(lightFunctionGroup());
    groups->addWidget(tableGroup(tr("Zeitschaltuhr"), tables.timer, GroupZeitschaltuhr));
    groups->addWidget(tableGroup(tr("Intervall"), tables.interval, GroupIntervall));
    groups->addWidget(tableGroup(tr("Steckdosen"), tables.sockets, 0));
}

// Defined here because the unique_ptr members need the complete model types to delete them. The
// models go before the child views, which the QWidget base deletes afterwards.
SettingsLayoutPanel::~SettingsLayoutPanel() = default;

// Tables are matched by address, so a copy with equal contents is not found and throws. The two
// light tables are tested first because they share one tree model and have no entry in m_models.
SettingsTableModel &SettingsLayoutPanel::model(const SettingsTable &table)
{
    if (&table == &m_editor.tables().lightFunction) {
        return m_lightModel->functionModel();
    }
    if (&table == &m_editor.tables().lightPoints) {
        return m_lightModel->pointModel();
    }
    for (auto &[owner, model] : m_models) {
        if (owner == &table) {
            return *model;
        }
    }
    throw std::out_of_range("table without a model");
}

QGroupBox *SettingsLayoutPanel::remarkGroup(const QString &caption, int labelGroup, QWidget *extra)
{
    auto *group = new QGroupBox(caption, this);
    auto *layout = new QVBoxLayout(group);
    if (labelGroup > 0) {
        auto *remarkRow = new QHBoxLayout;
        remarkRow->addWidget(new QLabel(tr("Bemerkung"), group));
        auto *remark = new QLineEdit(group);
        // The limit also cuts text set by code, not just typed text.
        remark->setMaxLength(30);
        remark->setReadOnly(true);
        remark->setObjectName(QStringLiteral("remark%1").arg(labelGroup));
        // textChanged also fires when showTables sets a different text, textEdited only when the
        // user types. Filling the fields thus passes through setRemark without reporting an edit;
        // typing does both.
        connect(remark, &QLineEdit::textChanged, this,
                [this, labelGroup](const QString &text) { m_editor.setRemark(labelGroup, text); });
        connect(remark, &QLineEdit::textEdited, this, [this] { m_editor.labelsEdited(); });
        remarkRow->addWidget(remark);
        layout->addLayout(remarkRow);
        m_remarkEdits.emplace_back(labelGroup, remark);
    }
    if (extra) {
        layout->addWidget(extra);
    }
    return group;
}

QWidget *SettingsLayoutPanel::tableGroup(const QString &caption, SettingsTable &table,
                                         int labelGroup, QWidget *extra)
{
    QGroupBox *group = remarkGroup(caption, labelGroup, extra);
    // The model keeps working on the editor's own table, whose address is also the key that
    // model() searches for.
    auto model = std::make_unique<SettingsTableModel>();
    model->setTable(&table);
    model->setSockets(&m_editor.socketPercents());
    connect(model.get(), &SettingsTableModel::edited, this, [this] { m_editor.labelsEdited(); });
    auto *view = new QTableView(group);
    view->setObjectName(QStringLiteral("grid_%1").arg(caption));
    // The view does not take ownership of the model; m_models holds it. The delegate is not owned
    // through setItemDelegate either, so it gets the view as its parent.
    view->setModel(model.get());
    view->setItemDelegate(new SettingsCellDelegate(view));
    view->verticalHeader()->hide();
    group->layout()->addWidget(view);
    // Both lists grow together here and nowhere else, which keeps m_views[i] the view of
    // m_models[i].
    m_views.push_back(view);
    m_models.emplace_back(&table, std::move(model));
    return group;
}

QWidget *SettingsLayoutPanel::lightFunctionGroup()
{
    QGroupBox *group = remarkGroup(tr("Lichtfunktion"), GroupLichtfunktion);
    m_lightModel->setTables(&m_editor.tables().lightFunction, &m_editor.tables().lightPoints);
    connect(m_lightModel.get(), &LightFunctionModel::edited, this,
            [this] { m_editor.labelsEdited(); });
    m_lightView = new QTreeView(group);
    m_lightView->setObjectName(QStringLiteral("grid_Lichtfunktion"));
    m_lightView->setModel(m_lightModel.get());
    m_lightView->setItemDelegate(new SettingsCellDelegate(m_lightView));
    // AnyKeyPressed lets typing open a cell's editor without a double click first.
    m_lightView->setEditTriggers(QAbstractItemView::DoubleClicked |
                                 QAbstractItemView::EditKeyPressed |
                                 QAbstractItemView::AnyKeyPressed);
    // The tree takes the height of one row for all of them, so rows of differing height would be
    // drawn wrongly.
    m_lightView->setUniformRowHeights(true);
    group->layout()->addWidget(m_lightView);
    return group;
}

void SettingsLayoutPanel::showSnapshotInfo(const SnapshotRow &row)
{
    m_savedAt->setText(SavedAtText(row.gespeichertAm));
    m_firmware->setText(row.firmware);
    m_remark->setText(row.bemerkungen);
    for (QLineEdit *edit : {m_savedAt, m_firmware, m_remark}) {
        fitToText(*edit);
        edit->setCursorPosition(0); // a remark longer than the pane shows its beginning
    }
}

// Call this after the editor has decoded a snapshot. It leaves the read-only state of the remark
// fields alone; that is set through setEditable.
void SettingsLayoutPanel::showTables()
{
    const SnapshotTables &tables = m_editor.tables();
    // Taken from the tables themselves, so the visible columns can differ from one snapshot to the
    // next.
    const bool expert = ExpertLevel(tables);
    for (std::size_t i = 0; i < m_models.size(); ++i) {
        SettingsTableModel &model = *m_models[i].second;
        // The table object stays the same and only its contents are new; setting it again presents
        // them to the model. Columns are then hidden, fitted and finally the height is taken, each
        // step building on the one before.
        model.setTable(model.table());
        QTableView *view = m_views[i];
        for (int column = 0; column < model.columnCount(); ++column) {
            view->setColumnHidden(column, !model.columnShown(column, expert));
        }
        view->resizeColumnsToContents(); // captions and values whole
        autoSizeGrid(*view);
    }
    // Every function with its points beneath it: too long to fit, the grid scrolls.
    m_lightModel->setTables(&m_editor.tables().lightFunction, &m_editor.tables().lightPoints);
    for (int column = 0; column < m_lightModel->columnCount(); ++column) {
        m_lightView->setColumnHidden(column, !m_lightModel->columnShown(column, expert));
    }
    // Expanding comes before the column fitting, because collapsed points are not laid out and
    // their widths would not count.
    m_lightView->expandAll();
    for (int column = 0; column < m_lightModel->columnCount(); ++column) {
        m_lightView->resizeColumnToContents(column);
    }
    m_lightView->setFixedHeight(520);
    m_lightView->setCurrentIndex(m_lightModel->index(0, 0));
    for (auto &[group, edit] : m_remarkEdits) {
        // A group without a stored remark yields an empty text, which clears what the previous
        // snapshot left there.
        edit->setText(tables.remarks.value(group));
    }
    for (int s = 0; s < SensorInputs; ++s) {
        m_sensorKinds[static_cast<std::size_t>(s)]->setText(
            tables.sensorKindTexts[static_cast<std::size_t>(s)]);
        // The offset of 1 skips the system grid: s = 0 addresses m_views[1], the grid of sensor 1.
        // Kind 0 hides only the grid; the caption, remark and kind label stay visible.
        m_views[static_cast<std::size_t>(s + 1)]->setVisible(
            tables.sensorKinds[static_cast<std::size_t>(s)] != 0);
    }
}

void SettingsLayoutPanel::setEditable(bool editable)
{
    const SnapshotTables &tables = m_editor.tables();
    for (auto &[table, model] : m_models) {
        // These two tables stay read-only even while editing. The comparison is by address, like
        // the lookup in model().
        model->setEditable(editable && table != &tables.feedingPauseControls &&
                           table != &tables.sockets);
    }
    m_lightModel->setEditable(editable);
    for (auto &[group, edit] : m_remarkEdits) {
        edit->setReadOnly(!editable);
    }
}

} // namespace settings_editor
