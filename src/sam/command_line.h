// The command line: `orvane [DISK1 [DISK2]]`, the images in drives 1 and 2
// at power-on.
#pragma once

#include <string>
#include <vector>

namespace orvane {

constexpr int USAGE_STATUS = 2;

struct CommandLine {
    std::vector<std::string> disks;  // drive 1 first
};

// False with a message to print when the words make no command line.
bool parse_command_line(int argc, char** argv, CommandLine& line, std::string& why);

}  // namespace orvane
