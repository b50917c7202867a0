// The face the machine runs behind: the window (src/host) or the headless run
// (src/headless). The machine reaches the outside through these and nothing
// else:
//   - the picture: each frame's finished lines (video/screen.h) taken by
//     `show_picture` at the frame boundary;
//   - the sound: `take_sound`, which renders the samples up to the boundary;
//   - the printer: the port's `printer_service` (sam/ports.h), set by the face;
//   - key input: the face calls key_event or the machine's own keys
//     (sam/keyboard.h), from whichever thread it likes;
//   - the pacing clock: `pace_frame`, after each frame's work.
// A hook left null is a thing that face does not do.
#pragma once

#include <cstdint>
#include <string>

#include "sam/command_line.h"

namespace orvane {

struct Face {
    // The picture set up afresh, at power-on and at every reset: 0, or the
    // number of the error that ends the run.
    int (*reset_picture)() = nullptr;
    void (*show_picture)() = nullptr;
    void (*take_sound)(uint64_t until) = nullptr;
    // F2 or F3: the file to put into the drive (0 or 1); false leaves the
    // drive as it is.
    bool (*choose_disk)(int drive, std::string& path) = nullptr;
    // Before the first frame and after each frame's work.
    void (*pace_start)() = nullptr;
    void (*pace_frame)() = nullptr;
    // At exit, before the machine's memory goes.
    void (*close)() = nullptr;
    // Pause: the machine stops or runs on; while it stands still, a frame's
    // time instead of each frame (the picture kept, the sound silent).
    void (*pause)(bool on) = nullptr;
    void (*paused_frame)() = nullptr;
};

extern Face face;

// The two faces' programs: each puts its hooks in `face`, starts the machine
// on the command line's disks and runs it; the exit status.
int window_main(const CommandLine& line);
int headless_main(const CommandLine& line);

// What both faces do at start-up once their own set-up is done: memory, the
// ROM from `rom_directory` (null: from the first of the places that
// files/rom_search.h looks in), the disks of the command line, the sound, the
// printer file on the printer port. 0, or the error number that ends the run,
// with a line on stderr that says why.
int machine_power_on(const CommandLine& line, const char* rom_directory);

}  // namespace orvane
