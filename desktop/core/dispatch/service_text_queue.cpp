/*
 * Queues texts until a box takes them, merging repeats and capping growth. add() decides whether a
 * text is held back, counted on a waiting entry, left out or appended. takeFirst() removes the
 * oldest entry, builds its notes and, under the once rule, records it through remember(). That
 * record and the link_ counter, raised by linkLost(), are what add() consults next time.
 */
#include "desktop/core/dispatch/service_text_queue.h"

#include <QCoreApplication>

namespace desktop {

TServiceTextQueue::TServiceTextQueue(bool onceUntilForgotten)
    : onceUntilForgotten_(onceUntilForgotten)
{}

void TServiceTextQueue::add(const QString &text, bool evenIfShown)
{
    // A text never shown yields the default link_, which is not below link_, so it passes. Shown
    // on link 2, it passes while link_ is 2 and is held back once link_ is 3.
    if (onceUntilForgotten_ && !evenIfShown && shownOnLink_.value(text, link_) < link_)
        return;
    for (Waiting &waiting : waiting_) {
        if (waiting.text == text) {
            ++waiting.count;
            return;
        }
    }
    // Checked after the search for a repeat, so a text already waiting is still counted when the
    // queue is full.
    if (waiting_.size() >= MaxWaiting) {
        ++leftOut_;
        return;
    }
    waiting_.append({text, 1});
}

QStringList TServiceTextQueue::texts() const
{
    QStringList texts;
    for (const Waiting &waiting : waiting_)
        texts << waiting.text;
    return texts;
}

QString TServiceTextQueue::takeFirst()
{
    if (waiting_.isEmpty())
        return {};
    const Waiting first = waiting_.takeFirst();
    if (onceUntilForgotten_)
        remember(first.text);
    QString shown = first.text;
    if (first.count > 1)
        shown += QStringLiteral("\n\n") + QCoreApplication::translate("desktop::TServiceTextQueue",
                                                                      "Diese Meldung kam %1-mal.")
                                              .arg(first.count);
    if (leftOut_ > 0) {
        shown += QStringLiteral("\n\n") +
                 QCoreApplication::translate("desktop::TServiceTextQueue",
                                             "%1 weitere Meldungen des Dienstes wurden "
                                             "ausgelassen.")
                     .arg(leftOut_);
        // Restarts the count, so each left-out text is reported in one box only.
        leftOut_ = 0;
    }
    return shown;
}

void TServiceTextQueue::forgetShown()
{
    shownOnLink_.clear();
    shownOrder_.clear();
}

void TServiceTextQueue::remember(const QString &text)
{
    const bool known = shownOnLink_.contains(text);
    shownOnLink_.insert(text, link_);
    if (known)
        return;
    // Appended only on first showing, which keeps one entry here per key in shownOnLink_. Showing
    // a text again updates its link but not its age.
    shownOrder_.append(text);
    if (shownOrder_.size() > MaxRemembered)
        shownOnLink_.remove(shownOrder_.takeFirst());
}

} // namespace desktop
