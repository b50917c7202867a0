// The command line: `orvane [--headless [--script FILE|-]] [DISK1 [DISK2]]`,
// the images in drives 1 and 2 at power-on, and the face to run behind.
#pragma once

#include <string>
#include <vector>

namespace orvane {

constexpr int USAGE_STATUS = 2;

struct CommandLine {
    std::vector<std::string> disks;  // drive 1 first
    bool headless = false;
    std::string script;  // "-": standard input; empty: no script
    bool any_argument = false;
};

// False with a message to print when the words make no command line.
bool parse_command_line(int argc, char** argv, CommandLine& line, std::string& why);

}  // namespace orvane
