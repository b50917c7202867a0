#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "disk/drives.h"
#include "files/disk_files.h"
#include "sam/face.h"
#include "sam/frame.h"
#include "sam/interrupts.h"
#include "sam/keyboard.h"
#include "sam/memory.h"
#include "sam/ports.h"
#include "sam/processor.h"
#include "sam/shell.h"
#include "sound/sound.h"

namespace orvane {

void z80_run() {
    if (face.pace_start) face.pace_start();
    while (run_frame())
        if (face.pace_frame) face.pace_frame();
}

bool run_frame() {
    processor_run_until(frame_start(cpu.tstates) + T_STATES_PER_FRAME);
    return frame_work();
}

namespace {

void disk_requests(uint32_t requests) {
    for (int d = 0; d < DRIVE_COUNT; ++d) {
        if (requests & eject_request(d)) disk_eject_file(d);
        if (!(requests & insert_request(d))) continue;
        std::string path;
        if (face.choose_disk && face.choose_disk(d, path)) disk_insert_file(d, path);
        // Keys that went to the chooser never reach the machine; none is
        // left held down for it either.
        keyboard_clear();
    }
    disk_files_tick();
}

}  // namespace

bool quick_load(const char* path) {
    // Opened without waiting: a file that is a named pipe with no writer
    // would otherwise stop the machine until one came. Reads of a regular
    // file are not changed by it.
    const int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    std::FILE* f = fd >= 0 ? fdopen(fd, "rb") : nullptr;
    if (fd >= 0 && !f) close(fd);
    if (!f) {
        std::printf("Can't open file!\n");
        std::fflush(stdout);
        return false;
    }
    const bool loaded = load_into_pages(f, 1, 0, -1) == 0;
    if (!loaded) {
        std::printf("File loading error!\n");
        std::fflush(stdout);
    }
    std::fclose(f);
    return loaded;
}

bool frame_work() {
    if (face.show_picture) face.show_picture();
    if (face.take_sound) face.take_sound(frame_start(cpu.tstates));
    keyboard_frame();
    const uint32_t requests = machine_requests.exchange(0, std::memory_order_acq_rel);
    if (requests & REQUEST_QUIT) return false;
    if (requests & REQUEST_RESET) {
        machine_reset();
        // The rest belongs to the fresh machine: at the next boundary.
        post_request(requests & ~REQUEST_RESET);
        return true;
    }
    if (requests & REQUEST_NMI) processor_nmi();
    disk_requests(requests);
    if (requests & REQUEST_LOAD) quick_load("samfile");
    return true;
}

void machine_reset() {
    reset_registers();
    reset_paging();
    interrupts_reset();
    if (face.reset_picture)
        if (const int error = face.reset_picture()) fatal_exit(error);
    if (printer_service) printer_service(PRINTER_INIT, 0, 0);
    drives_reset();
    sound_reset(machine_now());
    keyboard_clear();
}

}  // namespace orvane
