#include "sam/command_line.h"

#include "disk/drives.h"

namespace orvane {

bool parse_command_line(int argc, char** argv, CommandLine& line, std::string& why) {
    line = CommandLine{};
    for (int i = 1; i < argc; ++i) line.disks.emplace_back(argv[i]);
    if (line.disks.size() > static_cast<size_t>(DRIVE_COUNT)) {
        why = "more disk images than drives\nusage: orvane [DISK1 [DISK2]]";
        return false;
    }
    return true;
}

}  // namespace orvane
