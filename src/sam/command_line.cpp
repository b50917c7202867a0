#include "sam/command_line.h"

#include <cstring>

#include "disk/drives.h"

namespace orvane {

namespace {

constexpr const char* USAGE = "usage: orvane [--headless [--script FILE|-]] [DISK1 [DISK2]]";

bool fail(std::string& why, const std::string& what) {
    why = what + "\n" + USAGE;
    return false;
}

}  // namespace

bool parse_command_line(int argc, char** argv, CommandLine& line, std::string& why) {
    line = CommandLine{};
    line.any_argument = argc > 1;
    bool script_given = false;
    bool options_end = false;
    for (int i = 1; i < argc; ++i) {
        const char* word = argv[i];
        if (options_end || word[0] != '-' || std::strcmp(word, "-") == 0) {
            line.disks.emplace_back(word);
        } else if (std::strcmp(word, "--") == 0) {
            options_end = true;
        } else if (std::strcmp(word, "--headless") == 0) {
            line.headless = true;
        } else if (std::strcmp(word, "--script") == 0 || std::strncmp(word, "--script=", 9) == 0) {
            if (word[8] == '=') {
                line.script = word + 9;
            } else if (i + 1 < argc) {
                line.script = argv[++i];
            } else {
                return fail(why, "--script needs a file (or - for standard input)");
            }
            if (line.script.empty()) return fail(why, "--script needs a file (or - for standard input)");
            script_given = true;
        } else {
            return fail(why, std::string("unknown option ") + word);
        }
    }
    if (script_given && !line.headless) return fail(why, "--script runs only with --headless");
    if (line.disks.size() > static_cast<size_t>(DRIVE_COUNT)) return fail(why, "more disk images than drives");
    return true;
}

}  // namespace orvane
