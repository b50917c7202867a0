// Where the bytes of a track pass under the head, as the disk turns: the
// controller's own recommended double-density layout of a formatted track
// (a gap after the index pulse, then per sector an ID field, a gap and the
// data field), and the CRC that guards the fields.
#pragma once

#include <cstdint>
#include <vector>

#include "disk/disk_image.h"

namespace orvane {

// 250 kbit/s at 300 rpm: 6250 bytes a turn.
constexpr int TRACK_BYTES = 6250;
constexpr int GAP1_BYTES = 60;
// From the start of a sector's ID sync to the end of its data CRC, less the
// data: 12 sync, 3 marks, FE, 4 ID bytes, 2 CRC; gap 2 of 22; 12 sync,
// 3 marks, FB; 2 CRC.
constexpr int SECTOR_OVERHEAD = 62;
constexpr int MAX_GAP3_BYTES = 40;

// Offsets from the start of a sector's ID sync.
constexpr int ID_MARK_END = 16;   // the first ID byte (the track number)
constexpr int ID_END = 22;        // just after the ID's CRC
constexpr int DATA_START = 60;    // the first data byte

struct TrackLayout {
    int sectors = 0;
    int sector_size = 0;
    int gap3 = 0;
    // Byte position (from the index pulse) where sector index i (0-based,
    // sector number i + 1) begins.
    int sector_start(int i) const { return GAP1_BYTES + i * (SECTOR_OVERHEAD + sector_size + gap3); }
};

TrackLayout track_layout(int sectors, int sector_size);

// The size code of an ID field (0-3 for 128-1024 bytes), or -1.
int size_code(int sector_size);

uint16_t crc16(const uint8_t* bytes, int length, uint16_t crc = 0xFFFF);

// The track as it reads back byte by byte from the index pulse; an
// unformatted track (no such cylinder or side on the disk) is all gap.
std::vector<uint8_t> recorded_track(const DiskImage& image, int cylinder, int side);

// A track written whole (the bytes the program gave, with F5-F7 standing
// for the marks and the CRC as the controller writes them): every sector
// whose ID and data fit the disk's geometry goes into the image. Returns
// the number of sectors stored.
int store_written_track(DiskImage& image, int cylinder, int side, const std::vector<uint8_t>& written);

}  // namespace orvane
