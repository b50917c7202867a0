#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>

#include "disk/drives.h"
#include "files/disk_files.h"
#include "files/notice.h"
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

namespace {

bool paused = false;

// Pause presses since the last frame; an even number changes nothing.
void take_pause_presses() {
    if (pause_presses.exchange(0, std::memory_order_acq_rel) % 2 == 0) return;
    paused = !paused;
    if (face.pause) face.pause(paused);
    notice(paused ? "paused (Pause resumes)" : "running");
}

}  // namespace

bool machine_paused() { return paused; }

void z80_run() {
    if (face.pace_start) face.pace_start();
    for (;;) {
        if (paused) {
            // The machine stands still, its picture kept: a frame's time
            // goes by, and the requests that change the machine (reset,
            // NMI, quick-load, disks) wait in their word for the resume. A
            // quit does not wait.
            if (machine_requests.fetch_and(~REQUEST_QUIT, std::memory_order_acq_rel) & REQUEST_QUIT) return;
            take_pause_presses();
            if (face.paused_frame) face.paused_frame();
            continue;
        }
        if (!run_frame()) return;
        if (face.pace_frame) face.pace_frame();
    }
}

bool run_frame() {
    processor_run_until(frame_start(cpu.tstates) + T_STATES_PER_FRAME);
    return frame_work();
}

namespace {

std::string current_directory() {
    char here[PATH_MAX];
    return getcwd(here, sizeof here) ? std::string(here) : std::string(".");
}

void disk_requests(uint32_t requests) {
    for (int d = 0; d < DRIVE_COUNT; ++d) {
        const std::string drive = "disk " + std::to_string(d + 1) + ": ";
        if (requests & eject_request(d)) {
            const std::string name = disk_file_name(d);
            if (!name.empty() && disk_eject_file(d)) notice(drive + name + " taken out");
        }
        if (!(requests & insert_request(d))) continue;
        std::string path;
        if (face.choose_disk && face.choose_disk(d, path) && disk_insert_file(d, path))
            notice(drive + path + " inserted");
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
    const int open_error = errno;
    std::FILE* f = fd >= 0 ? fdopen(fd, "rb") : nullptr;
    if (fd >= 0 && !f) close(fd);
    if (!f) {
        std::printf("Can't open file!\n");
        std::fflush(stdout);
        problem(std::string("quick-load failed: cannot open ") + path + " in " + current_directory() + ": " +
                std::strerror(fd >= 0 ? errno : open_error));
        return false;
    }
    struct stat st {};
    const bool measured = fstat(fileno(f), &st) == 0 && S_ISREG(st.st_mode);
    const bool loaded = load_into_pages(f, 1, 0, -1) == 0;
    if (!loaded) {
        std::printf("File loading error!\n");
        std::fflush(stdout);
        problem(std::string("quick-load failed: ") + path + " in " + current_directory() + " is " +
                (measured ? "empty" : "no plain file") + "; nothing was loaded");
    } else {
        notice("quick-load: " + std::to_string(st.st_size) + (st.st_size == 1 ? " byte" : " bytes") + " of " +
               path + " at 32768 (CALL 32768)");
    }
    std::fclose(f);
    return loaded;
}

bool frame_work() {
    take_pause_presses();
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
