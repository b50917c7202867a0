// The language of a headless run: one command a line, a line whose first
// word starts with # a comment, blank lines ignored.
//   wait N                     N frames
//   type TEXT                  each character's key down 3 frames, up 3, as
//                              typed on a US PC keyboard (Shift included)
//                              and mapped as the window's keys are;
//                              \n is RETURN, \\ a backslash
//   press KEY / release KEY    one of the machine's keys by name
//   shot FILE                  the picture as the window shows it at scale 1
//   expect-shot FILE [N]       fails when more than N pixels (0) differ
//   until-shot FILE FRAMES     runs until the picture is FILE, or fails
//   expect-printer TEXT        fails unless the printer has printed TEXT
//                              (\n for its line ends, CR, LF or CR LF)
//   insert 1|2 IMAGE, eject 1|2, nmi, reset, load FILE (quick-load), quit
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace orvane {

enum class Op { wait, type, press, release, shot, expect_shot, until_shot, expect_printer, insert, eject, nmi, reset,
                load, quit };

struct Command {
    Op op;
    int line;          // in the script, from 1
    std::string text;  // a file, or TEXT with its escapes read
    long number = 0;   // frames, a tolerance or a drive (0 or 1)
    int key = -1;      // press and release: sam/keyboard.h's key
};

struct ScriptError {
    int line;
    std::string message;
};

struct Script {
    std::vector<Command> commands;
    std::vector<ScriptError> errors;  // in line order; the script runs only without
};

Script parse_script(std::string_view source);

}  // namespace orvane
