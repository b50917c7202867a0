#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "disk/drives.h"
#include "host/audio.h"
#include "host/disk_chooser.h"
#include "host/disk_files.h"
#include "host/display.h"
#include "host/screenshot.h"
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

void z80_run() {
    // A quit left from before this run (its events are cleared too) is not
    // this run's.
    quit_requested.store(0, std::memory_order_relaxed);
    for (;;) {
        frame_event.store(EVENT_NONE, std::memory_order_relaxed);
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

void disk_requests() {
    for (int d = 0; d < DRIVE_COUNT; ++d) {
        if (eject_pending[d].exchange(0, std::memory_order_acq_rel)) disk_eject_file(d);
        if (!insert_pending[d].exchange(0, std::memory_order_acq_rel)) continue;
        std::string path;
        if (choose_image_file(d, path)) disk_insert_file(d, path);
        // Keys that went to the chooser never reach the machine; none is
        // left held down for it either.
        for (auto& row : key_matrix) row.store(0xFF, std::memory_order_relaxed);
    }
    disk_files_tick();
}

}  // namespace

void frame_work() {
    screen_frame_end();
    display_show();
    if (screenshot_pending.exchange(0, std::memory_order_acq_rel)) save_screenshot();
    if (fullscreen_pending.exchange(0, std::memory_order_acq_rel)) {
        if (const int error = display_toggle_fullscreen()) fatal_exit(error);
        // A key held across the switch may have its release go to the old
        // window; none is left held down for the machine.
        for (auto& row : key_matrix) row.store(0xFF, std::memory_order_relaxed);
    }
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
}

void machine_reset() {
    reset_registers();
    reset_paging();
    // The window stays: a new one would not have the keyboard.
    screen_reset();
    if (printer_service) printer_service(PRINTER_INIT, 0, 0);
    drives_reset();
    sound_reset(emulated_now());
    for (auto& row : key_matrix) row.store(0xFF, std::memory_order_relaxed);
}

}  // namespace orvane
