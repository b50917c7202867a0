// A test program killed outright (a crash, a timeout), played by a copy of
// this one: `start` runs in the copy and names what it started (a process
// number, a display), which comes back through a file; then the copy is
// killed. What `start` started must outlive it (a static object), so that
// only the copy's death can end it. "" when the copy could not start it.
#pragma once

#include <csignal>
#include <functional>
#include <string>

#include "child_process.h"
#include "test_support.h"

namespace orvane::test {

inline std::string started_by_a_killed_copy(const std::function<std::string()>& start) {
    TempDir dir;
    const std::string name_file = dir.file("name");
    run_in_child(
        [&] {
            write_file(name_file, start());
            raise(SIGKILL);
            return 0;
        },
        false, 60);
    return read_file(name_file);
}

}  // namespace orvane::test
