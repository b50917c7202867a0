// The project's boot disk made ready for a run: its code reads one sector
// (track 5, side 1, sector 3), prints it and writes it back XORed with 5Ah
// to track 6, side 0, sector 2.
#pragma once

#include <cstddef>
#include <string>

namespace orvane::test {

constexpr size_t SECTOR = 512;

// The byte offset of a sector (numbered from 1) in an 80-track, two-sided,
// ten-sector image.
size_t mgt_offset(int track, int side, int sector);

// The boot disk read from `source` with a pattern in the sector its code
// reads, written to `path`; `disk` gets the image, the pattern is returned.
std::string make_disk(const std::string& source, const std::string& path, std::string& disk);

// What the disk's code writes back for the bytes it read.
std::string xored(std::string s);

}  // namespace orvane::test
