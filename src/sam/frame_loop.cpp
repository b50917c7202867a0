#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

#include "host/printer.h"
#include "sam/frame.h"
#include "sam/keyboard.h"
#include "sam/memory.h"
#include "sam/processor.h"
#include "video/screen.h"

namespace orvane {

std::atomic<uint8_t> frame_event{EVENT_NONE};
std::atomic<int32_t> reset_pending{0};
std::atomic<int32_t> load_pending{0};
std::atomic<uint8_t> status_low{0};
std::atomic<int32_t> quit_requested{0};

void frame_tick() {
    status_low.store(0x17, std::memory_order_relaxed);
    post_event(EVENT_FRAME);
}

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

void frame_work() {
    screen_refresh();
    if (reset_pending.exchange(0, std::memory_order_acq_rel)) {
        machine_reset();
        return;
    }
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
    display_init();
    biosprint(PRINTER_INIT, 0, 0);
    for (auto& row : key_matrix) row.store(0xFF, std::memory_order_relaxed);
}

}  // namespace orvane
