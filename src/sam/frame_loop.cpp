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
#include "sam/frame.h"
#include "sam/keyboard.h"
#include "sam/memory.h"
#include "sam/ports.h"
#include "sam/shell.h"
#include "sam/processor.h"
#include "sound/sound.h"
#include "video/screen.h"

namespace orvane {

void deliver_event(uint8_t event) {
    if (event == EVENT_FRAME) processor_interrupt();
    else if (event == EVENT_NMI) processor_nmi();
}

bool halt_stuck() {
    if (cpu.int_state & IFF1) return false;
    cpu.halted = 0;
    --cpu.PC;
    std::printf("CPU HALTed and stuck at PC=%04Xh\n", static_cast<unsigned>(cpu.PC));
    std::fflush(stdout);
    post_event(EVENT_QUIT);
    return true;
}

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
    // A quit left from before this run (its events are cleared too) is not
    // this run's.
    quit_requested.store(0, std::memory_order_relaxed);
    for (;;) {
        frame_event.store(EVENT_NONE, std::memory_order_relaxed);
        if (paused) {
            // The machine stands still, its picture kept: only the timer's
            // tick, a hotkey or a quit wakes the loop, and requests that
            // change the machine (reset, quick-load, disks) wait for the
            // resume.
            frame_event.wait(EVENT_NONE, std::memory_order_acquire);
            audio_idle();
            take_pause_presses();
            notice_overlay_frame(notice_clock());
            if (quit_requested.exchange(0, std::memory_order_acq_rel) ||
                frame_event.load(std::memory_order_acquire) == EVENT_QUIT)
                return;
            continue;
        }
        processor_run();
        // Halted with interrupts on: nothing to do until the timer or a
        // hotkey posts an event, so the host's processor is left alone.
        if (cpu.halted && !halt_stuck()) frame_event.wait(EVENT_NONE, std::memory_order_acquire);
        frame_work();
        uint8_t event = frame_event.load(std::memory_order_acquire);
        if (quit_requested.exchange(0, std::memory_order_acq_rel) || event == EVENT_QUIT) return;
        deliver_event(event);
    }
}

namespace {

std::string current_directory() {
    char here[PATH_MAX];
    return getcwd(here, sizeof here) ? std::string(here) : std::string(".");
}

void disk_requests() {
    for (int d = 0; d < DRIVE_COUNT; ++d) {
        const std::string drive = "disk " + std::to_string(d + 1) + ": ";
        if (eject_pending[d].exchange(0, std::memory_order_acq_rel)) {
            const std::string name = disk_file_name(d);
            if (!name.empty() && disk_eject_file(d)) notice(drive + name + " taken out");
        }
        if (!insert_pending[d].exchange(0, std::memory_order_acq_rel)) continue;
        std::string path;
        if (choose_image_file(d, path) && disk_insert_file(d, path)) notice(drive + path + " inserted");
        // Keys that went to the chooser never reach the machine; none is
        // left held down for it either.
        for (auto& row : key_matrix) row.store(0xFF, std::memory_order_relaxed);
    }
    disk_files_tick();
}

}  // namespace

void frame_work() {
    take_pause_presses();
    joystick_poll();
    screen_refresh();
    notice_overlay_frame(notice_clock());
    frame_start_tstate += T_STATES_PER_FRAME;
    audio_frame(frame_start_tstate);
    if (reset_pending.exchange(0, std::memory_order_acq_rel)) {
        machine_reset();
        return;
    }
    disk_requests();
    if (load_pending.exchange(0, std::memory_order_acq_rel)) {
        // Opened without waiting: a "samfile" that is a named pipe with no
        // writer would otherwise stop the machine until one came. Reads of
        // a regular file are not changed by it.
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
}

void machine_reset() {
    reset_registers();
    reset_paging();
    if (const int error = display_init()) fatal_exit(error);
    if (printer_service) printer_service(PRINTER_INIT, 0, 0);
    drives_reset();
    sound_reset(emulated_now());
    for (auto& row : key_matrix) row.store(0xFF, std::memory_order_relaxed);
}

}  // namespace orvane
