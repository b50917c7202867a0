// A controller with a drive and a disk whose every byte tells where it is,
// driven as a program drives it: commands and register writes through the
// ports, then the status polled (with time passing between accesses) until
// the controller is no longer busy, moving the bytes it asks for.
#pragma once

#include <cstdint>
#include <vector>

#include "disk/disk_image.h"
#include "disk/vl1772.h"

namespace orvane::test {

// Byte i of a sector, from its place: a misplaced byte shows.
inline uint8_t disk_byte(int cylinder, int side, int sector, int i) {
    return static_cast<uint8_t>(cylinder * 3 + side * 101 + sector * 17 + i * 7 + (i >> 8));
}

inline DiskImage patterned_mgt() {
    DiskImage image = blank_image(ImageFormat::Mgt, false);
    for (int c = 0; c < image.tracks; ++c)
        for (int s = 0; s < image.sides; ++s)
            for (int n = 1; n <= image.sectors; ++n) {
                uint8_t* p = sector_data(image, c, s, n);
                for (int i = 0; i < image.sector_size; ++i) p[i] = disk_byte(c, s, n, i);
            }
    return image;
}

// A program's polling loop: one access every `step` T-states.
struct Driver {
    Vl1772 fdc;
    uint64_t now = 0;
    uint64_t step = 64;
    int side = 0;

    uint8_t status() { return fdc_read(fdc, REG_COMMAND, side, now += step); }
    void write(int reg, uint8_t v) { fdc_write(fdc, reg, side, v, now += step); }
    uint8_t read(int reg) { return fdc_read(fdc, reg, side, now += step); }
    void command(uint8_t c) { write(REG_COMMAND, c); }

    // Polls until not busy (or `limit` T-states pass); bytes asked for are
    // read into `got`, or taken from `give` (then zeros), or left alone
    // when `serve` is false. Returns the last status.
    uint8_t run(std::vector<uint8_t>* got = nullptr, const std::vector<uint8_t>* give = nullptr, bool serve = true,
                uint64_t limit = 40 * REVOLUTION) {
        const uint64_t end = now + limit;
        size_t given = 0;
        uint8_t s = status();
        while ((s & ST_BUSY) && now < end) {
            if (serve && !fdc.type1_status && (s & ST_DRQ)) {
                if (give) {
                    write(REG_DATA, given < give->size() ? (*give)[given] : 0);
                    ++given;
                } else {
                    const uint8_t b = read(REG_DATA);
                    if (got) got->push_back(b);
                }
            }
            s = status();
        }
        // The last byte can be waiting as the command ends.
        if (serve && got && !fdc.type1_status && (s & ST_DRQ)) got->push_back(read(REG_DATA));
        return s;
    }
};

}  // namespace orvane::test
