// A script, if any, drives the machine. Nothing here reads the host's clock,
// so a run is the same on every machine.
#include "headless/headless_face.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>

#include "files/clock.h"
#include "files/printer.h"
#include "files/wav_record.h"
#include "headless/runner.h"
#include "headless/script.h"
#include "sam/events.h"
#include "sam/face.h"
#include "sam/frame.h"
#include "sam/ports.h"
#include "sam/processor.h"
#include "sam/settings.h"
#include "sam/shell.h"
#include "sound/sound.h"
#include "video/screen.h"

namespace orvane {

namespace {

int reset_picture() {
    screen_reset();
    return 0;
}

// With no recording nobody hears the sound: it only runs on.
void take_sound(uint64_t until) {
    if (!wav_recording()) {
        sound_skip(until);
        return;
    }
    const SoundBlock b = sound_render(until);
    wav_write(b.samples, b.frames);
}

double emulated_seconds() { return static_cast<double>(machine_now()) / 6'000'000.0; }

int print(int command, int byte, int port) {
    if (command == PRINTER_WRITE) printed += static_cast<char>(byte);
    return biosprint(command, byte, port);
}

void on_signal(int) { post_request(REQUEST_QUIT); }

// The script's text, or false with a message when it cannot be read.
bool read_script(const std::string& name, std::string& text) {
    if (name == "-") {
        text.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
        return true;
    }
    std::ifstream in(name, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "orvane: cannot read the script %s\n", name.c_str());
        return false;
    }
    std::ostringstream all;
    all << in.rdbuf();
    text = all.str();
    return true;
}

}  // namespace

void use_headless_face() {
    // No disk chooser and no pace: the script inserts disks, and frames
    // follow each other as fast as the host allows.
    face = Face{.reset_picture = reset_picture, .show_picture = screen_frame_end, .take_sound = take_sound,
                .close = wav_close};
    files_seconds = emulated_seconds;
}

int headless_main(const CommandLine& line) {
    Script script;
    const std::string& script_file = line.settings.script;
    const std::string name = script_file == "-" ? "(standard input)" : script_file;
    if (!script_file.empty()) {
        std::string text;
        if (!read_script(script_file, text)) return SCRIPT_ERROR_STATUS;
        script = parse_script(text);
        for (const ScriptError& e : script.errors)
            std::fprintf(stderr, "orvane: %s:%d: %s\n", name.c_str(), e.line, e.message.c_str());
        if (!script.errors.empty()) return SCRIPT_ERROR_STATUS;
    }
    use_headless_face();
    if (const int error = machine_power_on(line, nullptr)) {
        error_code = error;
        return error;
    }
    // After the power-on, which connects the printer file.
    printer_service = print;
    if (!settings.wav.empty()) wav_open(settings.wav.c_str());
    struct sigaction sa {};
    sa.sa_handler = on_signal;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
    machine_reset();
    if (script_file.empty()) {
        z80_run();
        return 0;
    }
    return run_script(script, name);
}

}  // namespace orvane
