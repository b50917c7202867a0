/*
 * Routes port accesses to the controller of the drive they address: port F5h, for example, reaches
 * drives[1], register 1, side 1.
 */
#include "disk/drives.h"

namespace orvane {

Drive drives[DRIVE_COUNT];

uint8_t disk_port_in(uint8_t low, uint64_t now) {
    const int d = drive_of_port(low);
    // A port of neither drive reads as FFh, and writes to it are dropped.
    if (d < 0) return 0xFF;
    return fdc_read(drives[d].fdc, low & 3, (low >> 2) & 1, now);
}

void disk_port_out(uint8_t low, uint8_t value, uint64_t now) {
    const int d = drive_of_port(low);
    if (d < 0) return;
    fdc_write(drives[d].fdc, low & 3, (low >> 2) & 1, value, now);
}

void drive_insert(int drive, std::unique_ptr<DiskImage> image, uint64_t now) {
    Drive& d = drives[drive];
    d.image = std::move(image);
    fdc_set_disk(d.fdc, d.image.get(), now);
}

std::unique_ptr<DiskImage> drive_eject(int drive, uint64_t now) {
    Drive& d = drives[drive];
    // The controller loses its disk before ownership passes to the caller.
    fdc_set_disk(d.fdc, nullptr, now);
    return std::move(d.image);
}

void drives_reset() {
    for (Drive& d : drives) fdc_reset(d.fdc);
}

}  // namespace orvane
