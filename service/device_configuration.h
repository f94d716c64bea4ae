#pragma once

#include "db/device_row.h"
#include "platform/firebird/transaction.h"
#include "shared/service_records.h"

#include <QHash>
#include <QList>
#include <QString>
#include <functional>

using db::DeviceRow;

enum class LinkKind
{
    None,
    Serial,
    Tcp
};

// Device kinds of GERAETE_TYP; every other value is a controller.
constexpr int climateSensorUnit = 1;
constexpr int ozoneSensorUnit = 2;

LinkKind linkKindOf(const DeviceRow &row);

// Active devices in key order; NULL columns read as 0 or empty.
QList<DeviceRow> readActiveDevices(fb::Transaction &transaction);

// The device record for list position `position`, in the state of a fresh load.
service::RVeridane deviceRecordFor(const DeviceRow &row, int position, const QString &offlineWord,
                                   const QString &okWord);

// What a load reads, all in one transaction.
struct ConfigurationRows
{
    QList<DeviceRow> devices;
    QHash<int, fb::Rows> inputs; // the active input rows of each device, by VERIDANE_ID
    fb::Rows options;            // ID and PROPERTY_VALUE of PROGRAMM_PROPERTY, in ID order
};

ConfigurationRows readConfiguration(fb::Transaction &transaction);

// Fills the inputs of `device` from its active input rows. A row whose input number lies
// outside 1..8 is skipped and reported through `report`.
void applyInputRows(const fb::Rows &rows, service::RVeridane &device,
                    const std::function<void(const QString &)> &report);

// The longest recording interval whose milliseconds fit a timer.
constexpr int maxUpdateIntervalSeconds = 2147483;

// Why a device row cannot be loaded, or an empty text.
QString deviceRowProblem(const DeviceRow &row);
// Why a loaded device's link stays closed although the row names one, or an empty text.
QString deviceLinkProblem(const DeviceRow &row);
