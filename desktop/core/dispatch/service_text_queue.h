#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

namespace desktop {

// The service's texts of one kind waiting for their box ("ShowMessage" or "ShowMessageError").
// A flood must neither grow the program nor leave the user a pile of boxes to click through:
// a text already waiting is not queued twice (its box says how often it came), at most
// MaxWaiting texts wait, and the box after those that were left out says how many there were.
// With `onceUntilForgotten`, a text shown while an earlier link was open is not shown again
// until forgetShown(): the service repeats a reason it cannot work (no database) after every
// reconnect, and the user has read it once. A text that comes again on the same link after its
// box was taken is news (an error that happened again) and waits for a box of its own.
class TServiceTextQueue
{
public:
    static constexpr qsizetype MaxWaiting = 50;
    // Texts remembered as shown; the oldest are forgotten beyond this.
    static constexpr qsizetype MaxRemembered = 200;

    explicit TServiceTextQueue(bool onceUntilForgotten = false);

    // `evenIfShown`: a text of the user's own action (a file that could not be opened) that
    // the once rule does not hold back.
    void add(const QString &text, bool evenIfShown = false);
    bool isEmpty() const { return waiting_.isEmpty(); }
    qsizetype size() const { return waiting_.size(); }
    // The waiting texts as they arrived, without the notes on repeats.
    QStringList texts() const;
    // The oldest waiting text as its box shows it: the text, how often it came when more than
    // once, and how many were left out before it was taken, if any.
    QString takeFirst();
    // Shown texts may be shown again (the service works again).
    void forgetShown();
    // The link ended: what was shown so far was shown on an earlier link.
    void linkLost() { ++link_; }
    qsizetype leftOut() const { return leftOut_; }

private:
    struct Waiting
    {
        QString text;
        qsizetype count = 1;
    };
    void remember(const QString &text);

    const bool onceUntilForgotten_;
    QList<Waiting> waiting_;
    qsizetype leftOut_ = 0;
    // Shown texts with the link they were shown on.
    QHash<QString, quint64> shownOnLink_;
    QStringList shownOrder_;
    quint64 link_ = 0;
};

} // namespace desktop
