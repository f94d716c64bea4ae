#pragma once

#include <QByteArray>

// Reading the boot loader's answers as they arrive on the line, letter case ignored. A loader
// that is slow to answer "US" may still owe "OK"s while the image goes out; an "O" is therefore
// always read together with its "K" and never counts as a block's acknowledgement.

// Counts the complete "OK" answers in `received` and removes what it has read; a last "O" whose
// "K" has not come yet stays.
int takeGreetingAnswers(QByteArray &received);

// True when `received` holds a block's "K"; it is removed with everything before it. Otherwise
// removes what cannot become one, keeping a last "O" whose partner has not come yet.
bool takeBlockAcknowledgement(QByteArray &received);
