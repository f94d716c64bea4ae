/*
 * Keeps the message as UTF-8 in std::runtime_error, from which message() decodes it again.
 */
#include "platform/firebird/error.h"

namespace fb {

Error::Error(const QString &message, long gdsCode, int sqlCode, bool connectionLost)
    : std::runtime_error(message.toStdString())
    , gdsCode_(gdsCode)
    , sqlCode_(sqlCode)
    , connectionLost_(connectionLost)
{}

} // namespace fb
