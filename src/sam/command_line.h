// The command line: `orvane [OPTIONS] [DISK1 [DISK2]]`, each option with
// its environment variable, the option winning; the images in drives 1 and
// 2 at power-on, and the face to run behind (the window, or --headless).
#pragma once

#include <unistd.h>

#include <string>
#include <vector>

#include "sam/settings.h"

namespace orvane {

constexpr int USAGE_STATUS = 2;

enum class Parsed { run, help, version, bad };

struct CommandLine {
    Parsed outcome = Parsed::run;
    Settings settings;
    // For help and version the text for standard output; for a bad command
    // line the message and the usage for standard error.
    std::string text;
    // Environment values that were not used, one line each for stderr.
    std::vector<std::string> warnings;
    bool any_argument = false;  // a word after the program's name
};

// The words of argv and the variables of `environment` ("NAME=value"
// lines, as environ holds them).
CommandLine parse_command_line(int argc, char** argv, char** environment = environ);

}  // namespace orvane
