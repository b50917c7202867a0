// A headless run's script carried out on the machine, frame by frame in
// emulated time.
#pragma once

#include <string>

#include "headless/script.h"

namespace orvane {

constexpr int SCRIPT_FAILED_STATUS = 1;
constexpr int SCRIPT_ERROR_STATUS = 2;

// Everything the machine has printed since power-on, as sent.
extern std::string printed;

// The picture as the window shows it at scale 1 against the PNG in `path`:
// the number of pixels that differ, or -1 with the reason in `why` when the
// file cannot be read or its size is not the picture's.
long pixels_differing(const std::string& path, std::string& why);

// Runs the commands on the machine, powered on and reset, from a frame
// boundary. 0 when the script ends or quits; SCRIPT_FAILED_STATUS, with a
// line on standard error naming `name` and the script's line, for a failed
// expectation, a timeout or a command that could not be carried out, or
// when a signal ended the run.
int run_script(const Script& script, const std::string& name);

}  // namespace orvane
