#pragma once

#include <functional>

// Runs the event loop until done() holds or the time is up; returns done(). Polls every
// millisecond (QTest::qWaitFor would sleep 10 ms between its rounds, which makes each block's
// round trip that long).
bool runUntil(const std::function<bool()> &done, int timeoutMs);
// Runs the event loop for a while.
void runFor(int ms);
