#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

namespace desktop {

// The desktop's debug trace: every line goes to the logger as a debug entry, or, while the
// user records ("Aufzeichnung aktivieren"), into a memory list that is saved at exit.
class TDebugTrace
{
public:
    void AddDebugMessage(const QString &text);

    bool storeMsgToMemo() const { return storeMsgToMemo_; }
    void setStoreMsgToMemo(bool store) { storeMsgToMemo_ = store; }

    const QStringList &meMsg() const { return meMsg_; }
    void clearMemo() { meMsg_.clear(); }
    // Writes the recorded lines (UTF-8, one per line); false, with the reason in `error`, when
    // the file cannot be written.
    bool saveMemo(const QString &fileName, QString *error = nullptr) const;

    // A recorded line: local time "dd.mm.yyyy hh:mm:ss", ", ", the text, whatever the locale.
    static QString memoLine(const QDateTime &at, const QString &text);

private:
    bool storeMsgToMemo_ = false;
    QStringList meMsg_;
};

} // namespace desktop
