#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "disk/drives.h"
#include "host/audio.h"
#include "host/disk_chooser.h"
#include "host/disk_files.h"
#include "host/display.h"
#include "host/pacing.h"
#include "host/screenshot.h"
#include "sam/frame.h"
#include "sam/interrupts.h"
#include "sam/keyboard.h"
#include "sam/memory.h"
#include "sam/ports.h"
#include "sam/shell.h"
#include "sam/processor.h"
#include "sound/sound.h"
#include "video/screen.h"

namespace orvane {

void z80_run() {
    pacing_start();
    for (;;) {
        processor_run_until(frame_start(cpu.tstates) + T_STATES_PER_FRAME);
        if (!frame_work()) return;
        pace_frame();
    }
}

namespace {

void disk_requests(uint32_t requests) {
    for (int d = 0; d < DRIVE_COUNT; ++d) {
        if (requests & eject_request(d)) disk_eject_file(d);
        if (!(requests & insert_request(d))) continue;
        std::string path;
        if (choose_image_file(d, path)) disk_insert_file(d, path);
        // Keys that went to the chooser never reach the machine; none is
        // left held down for it either.
        keyboard_clear();
    }
    disk_files_tick();
}

void quick_load() {
    // Opened without waiting: a "samfile" that is a named pipe with no
    // writer would otherwise stop the machine until one came. Reads of a
    // regular file are not changed by it.
    const int fd = open("samfile", O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    std::FILE* f = fd >= 0 ? fdopen(fd, "rb") : nullptr;
    if (fd >= 0 && !f) close(fd);
    if (!f) {
        std::printf("Can't open file!\n");
        std::fflush(stdout);
        return;
    }
    if (load_into_pages(f, 1, 0, -1) != 0) {
        std::printf("File loading error!\n");
        std::fflush(stdout);
    }
    std::fclose(f);
}

}  // namespace

bool frame_work() {
    screen_frame_end();
    display_show();
    audio_frame(frame_start(cpu.tstates));
    keyboard_frame();
    speed_frame();
    const uint32_t requests = machine_requests.exchange(0, std::memory_order_acq_rel);
    if (requests & REQUEST_QUIT) return false;
    if (requests & REQUEST_SCREENSHOT) save_screenshot();
    if (requests & REQUEST_FULLSCREEN) {
        if (const int error = display_toggle_fullscreen()) fatal_exit(error);
        // A key held across the switch may have its release go to the old
        // window; none is left held down for the machine.
        keyboard_clear();
    }
    if (requests & REQUEST_RESET) {
        machine_reset();
        // The rest belongs to the fresh machine: at the next boundary.
        post_request(requests & ~REQUEST_RESET);
        return true;
    }
    if (requests & REQUEST_NMI) processor_nmi();
    disk_requests(requests);
    if (requests & REQUEST_LOAD) quick_load();
    return true;
}

void machine_reset() {
    reset_registers();
    reset_paging();
    interrupts_reset();
    // The window stays: a new one would not have the keyboard.
    screen_reset();
    if (printer_service) printer_service(PRINTER_INIT, 0, 0);
    drives_reset();
    sound_reset(machine_now());
    keyboard_clear();
}

}  // namespace orvane
