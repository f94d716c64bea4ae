#pragma once

#include <QByteArray>
#include <QStringList>

// Cuts a byte stream into UTF-8 text lines, each ended by a NUL byte or by CR LF (a lone LF
// does not end a line). The simpler framing of the message client; no keep-alives, no limit.
namespace desktop {

class TTextLineReader
{
public:
    // Takes the next received bytes and appends the lines they complete.
    void Feed(const char *data, qsizetype size, QStringList &lines);
    void Reset() { line_.clear(); }

private:
    QByteArray line_;
};

} // namespace desktop
