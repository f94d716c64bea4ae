#pragma once

#include <QByteArray>

// Reading the boot loader's answers where the exchange puts them, letter case ignored. A loader
// that is slow to answer "US" may still owe "OK"s while the image goes out; an "O" is therefore
// always read together with its "K" and never counts as a block's acknowledgement. Any other
// byte in the place of an answer is foreign: a controller that runs its program prints display
// lines full of "OK" and "K", and none of that is a loader's answer.

struct GreetingRead
{
    int answers = 0;      // complete "OK"s read
    bool foreign = false; // something else came; nothing of it counts
};

// Reads the "OK" answers in `received` and removes what it has read; a last "O" whose "K" has
// not come yet stays. Foreign input is dropped whole.
GreetingRead takeGreetingAnswers(QByteArray &received);

enum class BlockAnswer
{
    Pending,      // nothing yet, or only late "OK"s
    Acknowledged, // the block's "K"
    Foreign,      // something else came where the "K" belongs
};

// Reads a block's answer: late "OK"s, then its "K", which is removed with everything before it.
// A last "O" whose partner has not come yet stays; foreign input is dropped whole.
BlockAnswer takeBlockAcknowledgement(QByteArray &received);
