#include "disk/drives.h"

namespace orvane {

Drive drives[DRIVE_COUNT];

namespace {

// Until the processor counts T-states, each access to a controller moves
// its time on by about what one polling loop of the machine's own BOOT
// takes between two reads of the status register.
constexpr uint64_t T_STATES_PER_ACCESS = 64;
uint64_t access_clock = 0;

}  // namespace

uint64_t disk_clock() { return access_clock += T_STATES_PER_ACCESS; }

uint8_t disk_port_in(uint8_t low) {
    const int d = drive_of_port(low);
    if (d < 0) return 0xFF;
    return fdc_read(drives[d].fdc, low & 3, (low >> 2) & 1, disk_clock());
}

void disk_port_out(uint8_t low, uint8_t value) {
    const int d = drive_of_port(low);
    if (d < 0) return;
    fdc_write(drives[d].fdc, low & 3, (low >> 2) & 1, value, disk_clock());
}

void drive_insert(int drive, std::unique_ptr<DiskImage> image) {
    Drive& d = drives[drive];
    d.image = std::move(image);
    fdc_set_disk(d.fdc, d.image.get(), disk_clock());
}

std::unique_ptr<DiskImage> drive_eject(int drive) {
    Drive& d = drives[drive];
    fdc_set_disk(d.fdc, nullptr, disk_clock());
    return std::move(d.image);
}

void drives_reset() {
    for (Drive& d : drives) fdc_reset(d.fdc);
}

}  // namespace orvane
