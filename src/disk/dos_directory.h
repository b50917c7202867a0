// The machine's disk operating system's directory on an image: the first
// four tracks of side 0, 80 entries of 256 bytes, and files as chains of
// sectors whose last two bytes name the next sector.
//
// An entry: byte 0 the type (0 free), 1-10 the name padded with spaces,
// 11-12 the number of sectors (high byte first), 13-14 track and sector of
// the first (track bit 7 for side 1), 15-209 the map of the sectors the
// file uses (bit n for the nth sector from track 4 of side 0 on), 211-219 a
// copy of the file's header. A file's data begins with a 9-byte header:
// type, length modulo 16384 (low byte first), start offset in the form
// 8000h-BFFFh, two unused bytes, length in whole pages, start page.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "disk/disk_image.h"

namespace orvane {

// A directory entry's file type.
enum : uint8_t { TYPE_BASIC = 16, TYPE_NUMBERS, TYPE_STRINGS, TYPE_CODE, TYPE_SCREEN };

constexpr int DIRECTORY_TRACKS = 4;
constexpr int DIRECTORY_ENTRIES = 80;
constexpr int ENTRY_SIZE = 256;
constexpr int FILE_HEADER_SIZE = 9;
constexpr int SECTOR_PAYLOAD = 510;  // the last two bytes link the chain

struct DosFile {
    int entry = 0;
    uint8_t type = 0;
    std::string name;  // without the padding
    int sectors = 0;
    int first_track = 0, first_sector = 0;
};

// Whether the image has the DOS's own geometry (2 sides, 80 tracks or more,
// 10 sectors of 512 bytes); the reason when not.
bool dos_geometry(const DiskImage& image, std::string& why);

std::vector<DosFile> dos_directory(const DiskImage& image);
const char* dos_type_name(uint8_t type);

// A file's bytes with its 9-byte header, following its chain; false with
// the reason on a broken chain.
bool dos_read_file(const DiskImage& image, const DosFile& file, std::vector<uint8_t>& bytes, std::string& why);

struct DosHeader {
    uint8_t type = 0;
    uint32_t length = 0;
    uint32_t start = 0;  // as BASIC counts addresses: page n offset o is 16384 (n + 1) + o
};
DosHeader dos_header(const std::vector<uint8_t>& file_bytes);

// A code file of `body` to be loaded at `start` added to the directory, in
// the first free entry and free sectors; false with the reason.
bool dos_add_code_file(DiskImage& image, const std::string& name, uint32_t start, const std::vector<uint8_t>& body,
                       std::string& why);

}  // namespace orvane
