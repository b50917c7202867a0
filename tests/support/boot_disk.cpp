#include "boot_disk.h"

#include "test_support.h"

namespace orvane::test {

size_t mgt_offset(int track, int side, int sector) { return ((size_t(track) * 2 + side) * 10 + sector - 1) * SECTOR; }

std::string make_disk(const std::string& source, const std::string& path, std::string& disk) {
    disk = read_file(source);
    std::string pattern(SECTOR, '\0');
    for (size_t i = 0; i < SECTOR; ++i) pattern[i] = static_cast<char>((i * 37 + 11) ^ (i >> 3));
    // A disk of the wrong size is left as it is for the caller's check to name.
    if (disk.size() == 819200) disk.replace(mgt_offset(5, 1, 3), SECTOR, pattern);
    write_file(path, disk);
    return pattern;
}

std::string xored(std::string s) {
    for (char& c : s) c = static_cast<char>(c ^ 0x5A);
    return s;
}

}  // namespace orvane::test
