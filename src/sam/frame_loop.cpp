#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>

#include "disk/drives.h"
#include "host/audio.h"
#include "host/disk_chooser.h"
#include "host/disk_files.h"
#include "host/display.h"
#include "host/joystick.h"
#include "host/notice.h"
#include "host/notice_overlay.h"
#include "host/pacing.h"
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

namespace {

bool paused = false;

// Pause presses since the last frame; an even number changes nothing.
void take_pause_presses() {
    if (pause_presses.exchange(0, std::memory_order_acq_rel) % 2 == 0) return;
    paused = !paused;
    audio_pause(paused);
    notice(paused ? "paused (Pause resumes)" : "running");
}

}  // namespace

bool machine_paused() { return paused; }

void z80_run() {
    pacing_start();
    for (;;) {
        if (paused) {
            // The machine stands still, its picture kept: a frame's time
            // goes by on the host's clock, and the requests that change the
            // machine (reset, NMI, quick-load, disks) wait in their word for
            // the resume. A quit does not wait.
            if (machine_requests.fetch_and(~REQUEST_QUIT, std::memory_order_acq_rel) & REQUEST_QUIT) return;
            audio_idle();
            take_pause_presses();
            notice_overlay_frame(notice_clock());
            pace_paused_frame();
            continue;
        }
        processor_run_until(frame_start(cpu.tstates) + T_STATES_PER_FRAME);
        if (!frame_work()) return;
        pace_frame();
    }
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
        if (choose_image_file(d, path) && disk_insert_file(d, path)) notice(drive + path + " inserted");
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
    const int open_error = errno;
    std::FILE* f = fd >= 0 ? fdopen(fd, "rb") : nullptr;
    if (fd >= 0 && !f) close(fd);
    if (!f) {
        std::printf("Can't open file!\n");
        std::fflush(stdout);
        problem("quick-load failed: cannot open samfile in " + current_directory() + ": " +
                std::strerror(fd >= 0 ? errno : open_error));
        return;
    }
    struct stat st {};
    const bool measured = fstat(fileno(f), &st) == 0 && S_ISREG(st.st_mode);
    if (load_into_pages(f, 1, 0, -1) != 0) {
        std::printf("File loading error!\n");
        std::fflush(stdout);
        problem("quick-load failed: samfile in " + current_directory() + " is " +
                (measured ? "empty" : "no plain file") + "; nothing was loaded");
    } else {
        notice("quick-load: " + std::to_string(st.st_size) + (st.st_size == 1 ? " byte" : " bytes") +
               " of samfile at 32768 (CALL 32768)");
    }
    std::fclose(f);
}

}  // namespace

bool frame_work() {
    take_pause_presses();
    joystick_poll();
    screen_refresh();
    notice_overlay_frame(notice_clock());
    audio_frame(frame_start(cpu.tstates));
    keyboard_frame();
    speed_frame();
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
    if (requests & REQUEST_LOAD) quick_load();
    return true;
}

void machine_reset() {
    reset_registers();
    reset_paging();
    interrupts_reset();
    if (const int error = display_init()) fatal_exit(error);
    if (printer_service) printer_service(PRINTER_INIT, 0, 0);
    drives_reset();
    sound_reset(machine_now());
    keyboard_clear();
}

}  // namespace orvane
