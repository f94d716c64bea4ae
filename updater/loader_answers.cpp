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

// Keeps only a trailing "O", the first half of an answer still on its way.
void keepOpenAnswer(QByteArray &received)
{
    const bool open = !received.isEmpty() && isO(received.back());
    received = open ? received.right(1) : QByteArray();
}

} // namespace

int takeGreetingAnswers(QByteArray &received)
{
    int answers = 0;
    for (qsizetype i = 0; i + 1 < received.size(); ++i) {
        if (isO(received[i]) && isK(received[i + 1])) {
            ++answers;
            ++i;
        }
    }
    keepOpenAnswer(received);
    return answers;
}

bool takeBlockAcknowledgement(QByteArray &received)
{
    for (qsizetype i = 0; i < received.size(); ++i) {
        if (isO(received[i])) {
            if (i + 1 == received.size())
                break;
            if (isK(received[i + 1]))
                ++i; // a late "OK"
            continue;
        }
        if (isK(received[i])) {
            received.remove(0, i + 1);
            return true;
        }
    }
    keepOpenAnswer(received);
    return false;
}
