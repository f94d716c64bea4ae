#pragma once

#include "desktop/settings_editor/core/snapshot_tables.h"

// The printed report of a shown snapshot: every table that the layout shows, as HTML.
namespace settings_editor {

struct ReportHeader
{
    QString device;
    QString savedAt;
    QString firmware;
    QString remark;
};

QString ReportHtml(const SnapshotTables &tables, const ReportHeader &header, bool expertLevel);

} // namespace settings_editor
