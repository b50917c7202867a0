/*
 * Turns the bytes of a disk image file into a DiskImage and back, and finds a sector's bytes
 * within it. Loading goes through parse_image, which unpacks gzip data first and leaves format and
 * geometry to parse_plain; serialize_image takes the reverse path. The order of sectors in `data`
 * depends on `format`, so sector_data checks the range and leaves the sum to sector_offset, which
 * knows both orders.
 */
#include "disk/disk_image.h"

#include <cstring>

#include "disk/gzip.h"
#include "disk/track_layout.h"

namespace orvane {

const char SAD_SIGNATURE[19] = "Aley's disk backup";

namespace {

// MGT alternates the sides cylinder by cylinder, SAD stores the whole of side 0 before side 1. On
// an 80-track disk of ten 512-byte sectors, cylinder 1, side 0, sector 1 is at (1 * 2 + 0) * 10 *
// 512 = 10240 in MGT and at (0 * 80 + 1) * 10 * 512 = 5120 in SAD. The caller has checked the
// ranges.
size_t sector_offset(const DiskImage& image, int cylinder, int side, int sector) {
    const size_t n = static_cast<size_t>(sector - 1);
    const size_t size = static_cast<size_t>(image.sector_size);
    if (image.format == ImageFormat::Mgt)
        return ((static_cast<size_t>(cylinder) * image.sides + side) * image.sectors + n) * size;
    return ((static_cast<size_t>(side) * image.tracks + cylinder) * image.sectors + n) * size;
}

size_t data_size(int sides, int tracks, int sectors, int sector_size) {
    return static_cast<size_t>(sides) * tracks * sectors * sector_size;
}

bool parse_plain(const uint8_t* bytes, size_t size, DiskImage& image, std::string& why) {
    // The size test comes first so that the signature and the four geometry bytes after it can be
    // read. The last of them counts units of 64 bytes: 8 means 512.
    if (size >= SAD_HEADER_SIZE && std::memcmp(bytes, SAD_SIGNATURE, 18) == 0) {
        const int sides = bytes[18], tracks = bytes[19], sectors = bytes[20], sector_size = bytes[21] * 64;
        if (!geometry_possible(sides, tracks, sectors, sector_size)) {
            why = "has a SAD header of impossible geometry (" + std::to_string(sides) + " sides, " +
                  std::to_string(tracks) + " tracks, " + std::to_string(sectors) + " sectors of " +
                  std::to_string(sector_size) + " bytes)";
            return false;
        }
        const size_t want = SAD_HEADER_SIZE + data_size(sides, tracks, sectors, sector_size);
        if (size != want) {
            why = "is " + std::to_string(size) + " bytes where its SAD header says " + std::to_string(want);
            return false;
        }
        image.format = ImageFormat::Sad;
        image.sides = sides;
        image.tracks = tracks;
        image.sectors = sectors;
        image.sector_size = sector_size;
        image.data.assign(bytes + SAD_HEADER_SIZE, bytes + size);
        return true;
    }
    // MGT has no header, so its exact size, 819200 bytes, is the sole sign of it.
    if (size == MGT_SIZE) {
        image = blank_image(ImageFormat::Mgt, false);
        image.data.assign(bytes, bytes + size);
        return true;
    }
    why = size == 0 ? "is empty"
                    : "is " + std::to_string(size) + " bytes: not an MGT image (" + std::to_string(MGT_SIZE) +
                          " bytes) nor a SAD image";
    return false;
}

}  // namespace

// The geometry comes from DiskImage's defaults, so both formats start with 819200 bytes.
DiskImage blank_image(ImageFormat format, bool gzip) {
    DiskImage image;
    image.format = format;
    image.gzip = gzip;
    image.data.assign(data_size(image.sides, image.tracks, image.sectors, image.sector_size), 0);
    return image;
}

uint8_t* sector_data(DiskImage& image, int cylinder, int side, int sector) {
    return const_cast<uint8_t*>(sector_data(static_cast<const DiskImage&>(image), cylinder, side, sector));
}

const uint8_t* sector_data(const DiskImage& image, int cylinder, int side, int sector) {
    if (cylinder < 0 || cylinder >= image.tracks || side < 0 || side >= image.sides || sector < 1 ||
        sector > image.sectors)
        return nullptr;
    return image.data.data() + sector_offset(image, cylinder, side, sector);
}

bool geometry_possible(int sides, int tracks, int sectors, int sector_size) {
    if (sides < 1 || sides > 2 || tracks < 1 || tracks > DRIVE_CYLINDERS || sectors < 1 || size_code(sector_size) < 0)
        return false;
    // At least one byte of gap between one sector and the next.
    return GAP1_BYTES + sectors * (SECTOR_OVERHEAD + sector_size + 1) <= TRACK_BYTES;
}

bool parse_image(const uint8_t* bytes, size_t size, DiskImage& image, std::string& why) {
    // Clears what the caller's image held, even when parsing then fails.
    image = DiskImage{};
    if (size > MAX_IMAGE_BYTES) {
        why = "is larger than any disk image";
        return false;
    }
    if (!is_gzip(bytes, size)) return parse_plain(bytes, size, image, why);
    std::vector<uint8_t> plain;
    if (!gunzip(bytes, size, MAX_IMAGE_BYTES, plain, why)) return false;
    if (!parse_plain(plain.data(), plain.size(), image, why)) {
        // The reasons are phrases without a subject, so they chain: "unpacks to a file that is
        // empty".
        why = "unpacks to a file that " + why;
        return false;
    }
    // Set last, because parse_plain replaces the whole image for MGT and would clear it.
    image.gzip = true;
    return true;
}

std::vector<uint8_t> serialize_image(const DiskImage& image) {
    std::vector<uint8_t> plain;
    // An MGT file gets no header, so its geometry is not recorded in it.
    if (image.format == ImageFormat::Sad) {
        plain.assign(SAD_SIGNATURE, SAD_SIGNATURE + 18);
        plain.push_back(static_cast<uint8_t>(image.sides));
        plain.push_back(static_cast<uint8_t>(image.tracks));
        plain.push_back(static_cast<uint8_t>(image.sectors));
        plain.push_back(static_cast<uint8_t>(image.sector_size / 64));
    }
    plain.insert(plain.end(), image.data.begin(), image.data.end());
    return image.gzip ? gzip(plain) : plain;
}

}  // namespace orvane
