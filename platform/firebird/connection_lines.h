#pragma once

#include "platform/firebird/connection_params.h"

#include <QStringList>

namespace fb {

// The connection definition as both programs trace it, one "Name=value" line each; the
// password is never shown, `mask` stands in its place.
QStringList connectionDefinitionLines(const ConnectionParams &params, const QString &mask);

} // namespace fb
