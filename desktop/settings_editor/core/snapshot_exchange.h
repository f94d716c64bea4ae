#pragma once

#include "desktop/settings_editor/core/snapshot_row.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <optional>

// The XML exchange file of one snapshot: the eight columns of the row, STATUS left out.
namespace settings_editor {

inline constexpr qint64 MaxExchangeFileSize = 1024 * 1024;

QByteArray WriteExchangeXml(const SnapshotRow &row);

struct ImportResult
{
    std::optional<SnapshotRow> row;
    QString error;
};

// The first record of an exchange file as a new snapshot of device `veridaneId`, saved `now`.
// Files with a DTD, over 1 MB, without one of the required fields or with fields that do not
// fit their columns are refused. A known layout whose texts have other sizes is kept as
// STATUS 100, so it can be looked at but never uploaded.
ImportResult ReadExchangeXml(const QByteArray &content, int veridaneId, const QDateTime &now);

// "Veridanekonfig_yyyyMMdd_HHmm.xml".
QString ExportFileName(const QDateTime &now);

} // namespace settings_editor
