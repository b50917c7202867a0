// The emulator run headless on a script, as a SAM developer runs it: in a
// scratch directory holding the ROM images, with no X display, to its end.
#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "child_process.h"
#include "picture.h"
#include "test_support.h"

namespace orvane::test {

class HeadlessSession {
public:
    // The ROM images are copied from `rom_dir` into the session's directory;
    // without them `why_not` says so.
    explicit HeadlessSession(const std::string& rom_dir);

    std::string why_not;
    TempDir dir;
    std::string printer_file() const { return dir.file("printer.out"); }

    // Writes `script` as script.txt in the directory and runs
    // `orvane --headless --script script.txt` there with the extra arguments
    // and environment settings, DISPLAY unset, until it ends.
    Exit run(const std::string& script, const std::vector<std::string>& arguments = {},
             const std::vector<std::string>& environment = {});
    // The same with a command line of the caller's own (after the program).
    Exit run_with(const std::vector<std::string>& arguments, const std::vector<std::string>& environment = {});
    std::string out, err;

    // A shot the script took, by its name in the directory; empty when there
    // is none.
    Picture shot(const std::string& name) const;
    std::string file(const std::string& name) const { return read_file(dir.file(name)); }
    // The output and the status, for a failure message.
    std::string report(const Exit& exit) const;
};

}  // namespace orvane::test
