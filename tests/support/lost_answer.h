#pragma once

#include "pausable_tcp_proxy.h"

#include <chrono>
#include <thread>

namespace testing_support {

// Runs action, which sends one request through the proxy and waits for its answer, while the
// proxy swallows what the server answers: once the server has answered (the work is done on
// the server), the proxy goes down, so the action sees its link lost without the answer. The
// proxy stays down; the test brings it back with up().
template<typename Action>
void LoseTheAnswer(PausableTcpProxy &proxy, Action &&action)
{
    const qint64 before = proxy.swallowedBytes();
    proxy.swallow();
    std::jthread watcher([&proxy, before](std::stop_token stop) {
        while (!stop.stop_requested() && proxy.swallowedBytes() == before)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        proxy.down();
    });
    action();
    watcher.request_stop();
    watcher.join();
    proxy.pass();
}

} // namespace testing_support
