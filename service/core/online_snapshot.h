#pragma once

#include "shared/service_records.h"

#include <QStringList>

// The 37 values of a device's "Online" status message, in their order.
QStringList onlineValues(const service::RVeridane &device, const QString &okWord);
