#pragma once

#include "platform/firebird/connection_params.h"

#include <QDateTime>

// The floor of a chart read: the stored values of one device over a range, fetched row by row
// through the Firebird client's own interface into its message buffer, with no conversion.
namespace bench_support {

struct PlainFetch
{
    double seconds = 0;
    long long rows = 0;
};

PlainFetch plainChartFetch(const fb::ConnectionParams &params, int deviceId, const QDateTime &from,
                           const QDateTime &to);

} // namespace bench_support
