/*
 * Turns an image's sectors into the byte stream of a whole track and back. recorded_track takes
 * the sector spacing from track_layout and builds each ID and data field in place, sealing both
 * with put_crc. store_written_track first expands the control bytes into a byte list with a
 * parallel list of marks, then scans it for fields to copy into the image. Both directions share
 * crc16.
 */
#include "disk/track_layout.h"

#include <algorithm>
#include <cstring>

namespace orvane {

namespace {

constexpr uint8_t GAP = 0x4E;
constexpr uint8_t SYNC_MARK = 0xA1;
constexpr uint8_t ID_MARK = 0xFE;
constexpr uint8_t DATA_MARK = 0xFB;
constexpr uint8_t DELETED_MARK = 0xF8;

// Where a disk has the track at all.
bool formatted(const DiskImage& image, int cylinder, int side) {
    return cylinder >= 0 && cylinder < image.tracks && side >= 0 && side < image.sides;
}

void put_crc(std::vector<uint8_t>& track, int from, int to) {
    const uint16_t crc = crc16(track.data() + from, to - from);
    track[static_cast<size_t>(to)] = static_cast<uint8_t>(crc >> 8);
    track[static_cast<size_t>(to) + 1] = static_cast<uint8_t>(crc);
}

}  // namespace

TrackLayout track_layout(int sectors, int sector_size) {
    TrackLayout t;
    t.sectors = sectors;
    t.sector_size = sector_size;
    if (sectors > 0) {
        // Nine sectors of 512 leave 6250 - 60 - 9 * 574 = 1024 bytes, 113 each, which the clamp
        // below cuts to 40; the rest stays as gap at the end of the track.
        t.gap3 = (TRACK_BYTES - GAP1_BYTES - sectors * (SECTOR_OVERHEAD + sector_size)) / sectors;
        t.gap3 = std::clamp(t.gap3, 1, MAX_GAP3_BYTES);
    }
    return t;
}

int size_code(int sector_size) {
    for (int code = 0; code < 4; ++code)
        if (sector_size == (128 << code)) return code;
    return -1;
}

// Works from the top bit down, and takes the running value so that a field can be fed in pieces,
// as store_written_track does byte by byte.
uint16_t crc16(const uint8_t* bytes, int length, uint16_t crc) {
    for (int i = 0; i < length; ++i) {
        crc = static_cast<uint16_t>(crc ^ (bytes[i] << 8));
        for (int b = 0; b < 8; ++b) crc = static_cast<uint16_t>((crc & 0x8000) ? (crc << 1) ^ 0x1021 : crc << 1);
    }
    return crc;
}

std::vector<uint8_t> recorded_track(const DiskImage& image, int cylinder, int side) {
    std::vector<uint8_t> track(TRACK_BYTES, GAP);
    if (!formatted(image, cylinder, side)) return track;
    const TrackLayout layout = track_layout(image.sectors, image.sector_size);
    for (int i = 0; i < image.sectors; ++i) {
        const int at = layout.sector_start(i);
        uint8_t* p = track.data() + at;
        std::memset(p, 0x00, 12);
        std::memset(p + 12, SYNC_MARK, 3);
        p[15] = ID_MARK;
        p[16] = static_cast<uint8_t>(cylinder);
        p[17] = static_cast<uint8_t>(side);
        p[18] = static_cast<uint8_t>(i + 1);
        p[19] = static_cast<uint8_t>(size_code(image.sector_size));
        // The sum starts at the first A1, not at the FE: 3 marks, FE and 4 ID bytes, with the
        // result at offsets 20 and 21.
        put_crc(track, at + 12, at + 20);
        std::memset(p + 22, GAP, 22);
        std::memset(p + 44, 0x00, 12);
        std::memset(p + 56, SYNC_MARK, 3);
        p[59] = DATA_MARK;
        std::memcpy(p + DATA_START, sector_data(image, cylinder, side, i + 1), static_cast<size_t>(image.sector_size));
        put_crc(track, at + 56, at + DATA_START + image.sector_size);
    }
    return track;
}

int store_written_track(DiskImage& image, int cylinder, int side, const std::vector<uint8_t>& written) {
    if (!formatted(image, cylinder, side)) return 0;
    // The bytes as they land on the disk, with the places of the marks
    // (which, unlike an A1 of data, have a clock bit missing).
    std::vector<uint8_t> bytes;
    std::vector<bool> mark;
    uint16_t crc = 0xFFFF;
    for (uint8_t b : written) {
        if (b == 0xF7) {
            // One F7 becomes two bytes, so positions here run ahead of those in written. The CRC
            // is not fed its own bytes.
            const uint16_t c = crc;
            bytes.push_back(static_cast<uint8_t>(c >> 8));
            bytes.push_back(static_cast<uint8_t>(c));
            mark.push_back(false);
            mark.push_back(false);
            continue;
        }
        const bool is_mark = b == 0xF5 || b == 0xF6;
        const uint8_t value = b == 0xF5 ? SYNC_MARK : b == 0xF6 ? 0xC2 : b;
        // Each run of F5 starts the CRC afresh.
        if (b == 0xF5 && (bytes.empty() || !mark.back())) crc = 0xFFFF;
        crc = crc16(&value, 1, crc);
        bytes.push_back(value);
        mark.push_back(is_mark);
    }
    auto marks_at = [&](size_t i, uint8_t what) {
        return i + 4 <= bytes.size() && mark[i] && mark[i + 1] && mark[i + 2] && bytes[i] == SYNC_MARK &&
               bytes[i + 1] == SYNC_MARK && bytes[i + 2] == SYNC_MARK && bytes[i + 3] == what;
    };
    int stored = 0;
    const size_t size = static_cast<size_t>(image.sector_size);
    for (size_t i = 0; i + 8 <= bytes.size(); ++i) {
        if (!marks_at(i, ID_MARK)) continue;
        const int c = bytes[i + 4], r = bytes[i + 6], n = bytes[i + 7] & 3;
        // The data field follows within the gap after the ID.
        for (size_t j = i + 8; j < bytes.size() && j < i + 8 + 64; ++j) {
            if (!marks_at(j, DATA_MARK) && !marks_at(j, DELETED_MARK)) continue;
            uint8_t* sector = sector_data(image, cylinder, side, r);
            // A field cut off by the end of the bytes, as when a write stops early, is left out
            // whole.
            if (c == cylinder && sector && (128u << n) == size && j + 4 + size <= bytes.size()) {
                std::memcpy(sector, bytes.data() + j + 4, size);
                ++stored;
            }
            // With the loop's own increment the scan resumes at the first data byte, stored or
            // not, so an ID claims one data field at most.
            i = j + 3;
            break;
        }
    }
    return stored;
}

}  // namespace orvane
