// Waiting for something to happen on the screen or in a process: the
// condition is checked again and again until it holds or the time is up.
#pragma once

#include <chrono>
#include <thread>

namespace e2e {

// Generous, as the program may be built with sanitizers and run slowly.
inline constexpr std::chrono::milliseconds PatientTimeout(20000);

template <typename Condition>
bool WaitUntil(Condition&& condition, std::chrono::milliseconds timeout = PatientTimeout,
               std::chrono::milliseconds interval = std::chrono::milliseconds(10)) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(interval);
    }
    return true;
}

}  // namespace e2e
