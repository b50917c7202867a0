// The machine's two disk drives, each with its own controller: drive 1 on
// ports 224-231, drive 2 on ports 240-247. Bits 0-1 of the port choose the
// register, bit 2 the side of the disk.
#pragma once

#include <cstdint>
#include <memory>

#include "disk/disk_image.h"
#include "disk/vl1772.h"

namespace orvane {

constexpr int DRIVE_COUNT = 2;

struct Drive {
    Vl1772 fdc;
    std::unique_ptr<DiskImage> image;
};

extern Drive drives[DRIVE_COUNT];

// The drive a port belongs to, or -1.
inline int drive_of_port(uint8_t low) {
    if ((low & 0xF8) == 0xE0) return 0;
    if ((low & 0xF8) == 0xF0) return 1;
    return -1;
}

// Every access names "now", the processor's T-state, which the controllers
// take as their time: the disk turns and the head steps at their own rates
// in the machine's time.
uint8_t disk_port_in(uint8_t low, uint64_t now);
void disk_port_out(uint8_t low, uint8_t value, uint64_t now);

// Puts a disk into a drive (0 or 1) or takes it out; the drive owns it.
void drive_insert(int drive, std::unique_ptr<DiskImage> image, uint64_t now);
std::unique_ptr<DiskImage> drive_eject(int drive, uint64_t now);

// The controllers as after the machine's reset line; the disks stay in.
void drives_reset();

}  // namespace orvane
