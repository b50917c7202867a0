// Where the machine's ROM is looked for: the directory the user named
// (--rom-dir, ORVANE_ROM_DIR), the current directory, the user's data
// directory ($XDG_DATA_HOME/orvane, by default ~/.local/share/orvane) and the
// data directory installed with the program (share/orvane under the prefix
// its bin/ is in). The first that holds both halves is the one used.
#pragma once

#include <string>
#include <vector>

namespace orvane {

inline constexpr const char* ROM_FILES[2] = {"sam_rom0.rom", "sam_rom1.rom"};

// $XDG_DATA_HOME/orvane, or ~/.local/share/orvane; "" without either.
std::string user_rom_dir(const char* xdg_data_home, const char* home);
std::string user_rom_dir_here();

// The places in order (empty ones left out, none twice). `program` is the
// program's own path, links followed.
std::vector<std::string> rom_places(const std::string& rom_dir, const char* xdg_data_home, const char* home,
                                    const std::string& program);
// The same for this process.
std::vector<std::string> rom_places_here(const std::string& rom_dir);

struct RomSearch {
    std::string dir;                   // where both halves are; empty: nowhere
    std::vector<std::string> missing;  // each file looked for and not found, in order
};
RomSearch find_roms(const std::vector<std::string>& places);

// The line on stderr when no place holds the ROM, and when the ROM in `dir`
// cannot be loaded (a half missing, unreadable or short).
std::string rom_missing_message(const RomSearch& search, const std::string& user_dir);
std::string rom_fault_message(const std::string& dir);

}  // namespace orvane
