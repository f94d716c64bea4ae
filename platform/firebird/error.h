#pragma once

#include <QString>
#include <stdexcept>

namespace fb {

// A failed database operation: what was attempted, Firebird's own message and its error code.
// Messages name server, port, file and user, never the password.
class Error : public std::runtime_error
{
public:
    Error(const QString &message, long gdsCode = 0, int sqlCode = 0, bool connectionLost = false);

    QString message() const { return QString::fromUtf8(what()); }
    long gdsCode() const { return gdsCode_; }
    int sqlCode() const { return sqlCode_; }
    bool connectionLost() const { return connectionLost_; }

private:
    long gdsCode_;
    int sqlCode_;
    bool connectionLost_;
};

} // namespace fb
