// A floppy disk as the controller sees it: its geometry and the bytes of
// every sector, read from and written back to MGT and SAD image files,
// either of them gzip-compressed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace orvane {

enum class ImageFormat : uint8_t { Mgt, Sad };

// The drive's head reaches cylinders 0 to DRIVE_CYLINDERS - 1.
constexpr int DRIVE_CYLINDERS = 83;

constexpr int MGT_SIDES = 2;
constexpr int MGT_TRACKS = 80;
constexpr int MGT_SECTORS = 10;
constexpr int MGT_SECTOR_SIZE = 512;
constexpr size_t MGT_SIZE = size_t{MGT_SIDES} * MGT_TRACKS * MGT_SECTORS * MGT_SECTOR_SIZE;

constexpr size_t SAD_HEADER_SIZE = 22;
extern const char SAD_SIGNATURE[19];  // 18 characters

// No image of a geometry the drive can hold comes near this; anything
// larger, packed or unpacked, is refused before it is read whole.
constexpr size_t MAX_IMAGE_BYTES = size_t{4} << 20;

struct DiskImage {
    ImageFormat format = ImageFormat::Mgt;
    bool gzip = false;  // written back compressed, as it was read
    int sides = MGT_SIDES;
    int tracks = MGT_TRACKS;
    int sectors = MGT_SECTORS;  // per track, numbered from 1
    int sector_size = MGT_SECTOR_SIZE;
    std::vector<uint8_t> data;  // every sector, in the order of `format`
    bool write_protected = false;
    // Counts the bytes the controller wrote; the host saves when it moves.
    uint64_t writes = 0;
};

// A blank disk of the format's usual geometry, every byte zero.
DiskImage blank_image(ImageFormat format, bool gzip);

// The bytes of sector `sector` (1-based) on a track, or null where the disk
// has no such sector.
uint8_t* sector_data(DiskImage& image, int cylinder, int side, int sector);
const uint8_t* sector_data(const DiskImage& image, int cylinder, int side, int sector);

// Whether a track of this many sectors of this size fits on one turn of the
// disk; the sector size must be one the controller knows (128-1024).
bool geometry_possible(int sides, int tracks, int sectors, int sector_size);

// The image in a file's bytes; false with the reason (a phrase such as
// "is 1000 bytes: not an MGT or SAD image") otherwise. gzip data is known
// by its magic bytes.
bool parse_image(const uint8_t* bytes, size_t size, DiskImage& image, std::string& why);

// The file's bytes for the image, compressed when the image was.
std::vector<uint8_t> serialize_image(const DiskImage& image);

}  // namespace orvane
