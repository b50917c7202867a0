/*
 * Builds an ordered list of directories, takes the first that holds both ROM files, and words the
 * messages for when none does or the files cannot be used. The functions ending in `_here` fetch
 * the environment and the program's path and pass them to versions that take these as arguments.
 * The search only tests that files exist; their contents are read when a fault has to be
 * explained.
 */
#include "files/rom_search.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace orvane {

namespace {

constexpr long ROM_SIZE = 16384;

// Whatever exists and is not a directory counts, links being followed.
bool is_file(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

// Joins text only and resolves nothing: from /home, "roms" gives "/home/roms" but "./roms" gives
// "/home/./roms", which the duplicate test takes for another place. If the current directory
// cannot be had, the name stays relative.
std::string absolute(const std::string& dir) {
    if (!dir.empty() && dir[0] == '/') return dir;
    char here[PATH_MAX];
    if (!getcwd(here, sizeof here)) return dir;
    if (dir.empty() || dir == ".") return here;
    return std::string(here) + "/" + dir;
}

std::string parent(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

std::string user_rom_dir(const char* xdg_data_home, const char* home) {
    // The XDG rule: a relative XDG_DATA_HOME is to be ignored.
    if (xdg_data_home && xdg_data_home[0] == '/') return std::string(xdg_data_home) + "/orvane";
    if (home && *home) return std::string(home) + "/.local/share/orvane";
    return "";
}

std::vector<std::string> rom_places(const std::string& rom_dir, const char* xdg_data_home, const char* home,
                                    const std::string& program) {
    std::vector<std::string> places;
    auto add = [&](const std::string& dir) {
        if (dir.empty()) return;
        const std::string full = absolute(dir);
        if (std::find(places.begin(), places.end(), full) == places.end()) places.push_back(full);
    };
    add(rom_dir);
    add(".");
    add(user_rom_dir(xdg_data_home, home));
    // Two steps up from the program: "/usr/bin/orvane" leads to "/usr/share/orvane".
    if (!program.empty()) add(parent(parent(program)) + "/share/orvane");
    return places;
}

std::vector<std::string> rom_places_here(const std::string& rom_dir) {
    char program[PATH_MAX];
    // readlink adds no terminating zero, so the string is built from the returned length. On
    // failure it is empty and the installed directory is left out.
    const ssize_t n = readlink("/proc/self/exe", program, sizeof program - 1);
    const std::string self = n > 0 ? std::string(program, static_cast<size_t>(n)) : std::string();
    return rom_places(rom_dir, std::getenv("XDG_DATA_HOME"), std::getenv("HOME"), self);
}

std::string user_rom_dir_here() { return user_rom_dir(std::getenv("XDG_DATA_HOME"), std::getenv("HOME"));
}

// Halves in two different places do not add up to a ROM. `missing` can hold paths from earlier
// places even after a success, so test `dir` to know the outcome.
RomSearch find_roms(const std::vector<std::string>& places) {
    RomSearch search;
    for (const std::string& dir : places) {
        bool both = true;
        for (const char* name : ROM_FILES) {
            const std::string path = dir + "/" + name;
            if (!is_file(path)) {
                both = false;
                search.missing.push_back(path);
            }
        }
        if (both) {
            search.dir = dir;
            return search;
        }
    }
    return search;
}

std::string rom_missing_message(const RomSearch& search, const std::string& user_dir) {
    std::string text = "no ROM found; missing:";
    for (size_t i = 0; i < search.missing.size(); ++i) text += (i ? ", " : " ") + search.missing[i];
    // The user's own data directory needs no option and no particular
    // working directory.
    text += "; put sam_rom0.rom and sam_rom1.rom (the first and the last 16 KB of the 32 KB ROM 3.0) into ";
    text += user_dir.empty() ? std::string("the directory you start the emulator from") : user_dir;
    text += ", or name their directory with --rom-dir";
    return text;
}

// Checks the halves in order and reports the first fault found. Reading stops once 16384 bytes are
// in, four full buffers, so a longer file is not a fault here.
std::string rom_fault_message(const std::string& dir) {
    for (const char* name : ROM_FILES) {
        const std::string path = dir + "/" + name;
        std::FILE* f = std::fopen(path.c_str(), "rb");
        if (!f) return "cannot read the ROM file " + path + ": " + std::strerror(errno);
        char buffer[4096];
        long size = 0;
        size_t got;
        while (size < ROM_SIZE && (got = std::fread(buffer, 1, sizeof buffer, f)) > 0) size += static_cast<long>(got);
        // The error state and errno are taken before fclose, which may change them.
        const bool failed = std::ferror(f) != 0;
        const int error = errno;
        std::fclose(f);
        if (failed) return "cannot read the ROM file " + path + ": " + std::strerror(error);
        if (size < ROM_SIZE)
            return "the ROM file " + path + " holds " + std::to_string(size) + " bytes; each half of the ROM needs " +
                   std::to_string(ROM_SIZE);
    }
    // Reached when both files could be read and were long enough, so the cause lies elsewhere.
    return "cannot load the ROM from " + dir;
}

}  // namespace orvane
