#include "headless_session.h"

#include "window_session.h"

namespace orvane::test {

HeadlessSession::HeadlessSession(const std::string& rom_dir) {
    for (const char* rom : {"sam_rom0.rom", "sam_rom1.rom"}) {
        const std::string bytes = read_file(rom_dir + "/" + rom);
        if (bytes.empty() || !write_file(dir.file(rom), bytes)) why_not = "no ROM image " + rom_dir + "/" + rom;
    }
}

Exit HeadlessSession::run(const std::string& script, const std::vector<std::string>& arguments,
                          const std::vector<std::string>& environment) {
    if (!write_file(dir.file("script.txt"), script)) {
        why_not = "cannot write the script";
        return {};
    }
    std::vector<std::string> words = {"--headless", "--script", "script.txt"};
    words.insert(words.end(), arguments.begin(), arguments.end());
    return run_with(words, environment);
}

Exit HeadlessSession::run_with(const std::vector<std::string>& arguments, const std::vector<std::string>& environment) {
    ChildSetup setup;
    setup.directory = dir.path;
    // No X display at all: a headless run must not need one.
    setup.environment = {"DISPLAY", "ORVANE_PRINTER=" + printer_file(), "ORVANE_WAV", "ORVANE_SPEED", "ORVANE_SOUND"};
    setup.environment.insert(setup.environment.end(), environment.begin(), environment.end());
    Child program;
    if (!program.start(emulator_program(), arguments, setup)) {
        why_not = program.why_not();
        return {};
    }
    // Emulated time runs as fast as the host allows; a sanitizer build on a
    // loaded host is slow, so the deadline is wide.
    const Exit exit = program.wait_exit(std::chrono::minutes(5));
    out = program.out();
    err = program.err();
    return exit;
}

Picture HeadlessSession::shot(const std::string& name) const {
    Picture p;
    Picture::load_png(dir.file(name), p);
    return p;
}

std::string HeadlessSession::report(const Exit& exit) const {
    return describe(exit) + "\nstdout:\n" + out + "\nstderr:\n" + err;
}

}  // namespace orvane::test
