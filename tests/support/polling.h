// Waiting in tests: a condition polled until it holds or a deadline passes,
// never a fixed sleep.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "test_support.h"

namespace orvane::test {

// Generous: the tests run the sanitizer build, often on a loaded machine
// shared with other builds.
constexpr std::chrono::milliseconds DEADLINE = std::chrono::seconds(60);

// True as soon as `check` holds; false once the deadline has passed without.
inline bool poll_until(const std::function<bool()>& check, std::chrono::milliseconds deadline = DEADLINE,
                       std::chrono::milliseconds interval = std::chrono::milliseconds(20)) {
    const auto end = std::chrono::steady_clock::now() + deadline;
    for (;;) {
        if (check()) return true;
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(interval);
    }
}

// Polls a file a program writes until its bytes pass `check`; `bytes` is
// left holding what was read last, for the failure message.
inline bool wait_for_file(const std::string& path, std::string& bytes,
                          const std::function<bool(const std::string&)>& check,
                          std::chrono::milliseconds deadline = DEADLINE) {
    return poll_until(
        [&] {
            bytes = read_file(path);
            return check(bytes);
        },
        deadline);
}

}  // namespace orvane::test
