#include "updater/loader_answers.h"

namespace {

bool isO(char c)
{
    return c == 'O' || c == 'o';
}

bool isK(char c)
{
    return c == 'K' || c == 'k';
}

// Reads the "OK"s at the front of `received`; stops at the first byte that is not one and
// returns its index (the size when all were read).
qsizetype skipGreetingAnswers(const QByteArray &received, int *answers)
{
    qsizetype i = 0;
    while (i + 1 < received.size() && isO(received[i]) && isK(received[i + 1])) {
        ++*answers;
        i += 2;
    }
    return i;
}

} // namespace

GreetingRead takeGreetingAnswers(QByteArray &received)
{
    GreetingRead read;
    const qsizetype end = skipGreetingAnswers(received, &read.answers);
    const qsizetype rest = received.size() - end;
    if (rest == 0 || (rest == 1 && isO(received.back()))) {
        received.remove(0, end);
        return read;
    }
    received.clear();
    return {0, true};
}

BlockAnswer takeBlockAcknowledgement(QByteArray &received)
{
    int lateGreetings = 0;
    const qsizetype end = skipGreetingAnswers(received, &lateGreetings);
    if (end == received.size() || (end + 1 == received.size() && isO(received.back()))) {
        received.remove(0, end);
        return BlockAnswer::Pending;
    }
    if (isK(received[end])) {
        received.remove(0, end + 1);
        return BlockAnswer::Acknowledged;
    }
    received.clear();
    return BlockAnswer::Foreign;
}
