#pragma once

#include <QWidget>
#include <memory>
#include <utility>
#include <vector>

class QGroupBox;
class QLabel;
class QLineEdit;
class QTableView;
class QTreeView;

namespace settings_editor {

class LightFunctionModel;
class SettingsTable;
class SettingsTableModel;
class SnapshotEditor;
struct SnapshotRow;

// The shown snapshot's fields and grids: one group a table, each with its remark, the light
// functions as a tree. The grids edit the editor's tables; typed labels and remarks reach the
// editor.
class SettingsLayoutPanel : public QWidget
{
    Q_OBJECT

public:
    SettingsLayoutPanel(SnapshotEditor &editor, QWidget *parent);
    ~SettingsLayoutPanel() override;

    SettingsTableModel &model(const SettingsTable &table);
    // The snapshot's time, firmware and remark.
    void showSnapshotInfo(const SnapshotRow &row);
    // The editor's tables as just decoded.
    void showTables();
    void setEditable(bool editable);

private:
    QGroupBox *remarkGroup(const QString &caption, int labelGroup, QWidget *extra = nullptr);
    QWidget *tableGroup(const QString &caption, SettingsTable &table, int labelGroup,
                        QWidget *extra = nullptr);
    QWidget *lightFunctionGroup();

    SnapshotEditor &m_editor;
    std::vector<std::pair<const SettingsTable *, std::unique_ptr<SettingsTableModel>>> m_models;
    std::vector<QTableView *> m_views;
    std::unique_ptr<LightFunctionModel> m_lightModel;
    QTreeView *m_lightView = nullptr;
    std::vector<std::pair<int, QLineEdit *>> m_remarkEdits;
    std::vector<QLabel *> m_sensorKinds;
    QLineEdit *m_savedAt = nullptr;
    QLineEdit *m_firmware = nullptr;
    QLineEdit *m_remark = nullptr;
};

} // namespace settings_editor
