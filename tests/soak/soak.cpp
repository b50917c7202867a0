// Soak run: the emulator in a private X server for MINUTES (10 by default)
// while random keys are typed into its window, some at a person's pace (held
// 50-100 ms), some in bursts as fast as the X server takes them, with F11
// resets (and now and then F1 and F12) among them; never F10 until the end.
// Resident memory (VmRSS) is measured once the machine has booted and again
// at the end; the run passes when the program is alive throughout, its memory
// has not grown by more than GROWTH_KB (default 8192), and F10 at the end
// quits it with status 0 within 30 seconds.
//
//   soak [MINUTES] [PROGRAM] [ROM-DIRECTORY]
//
// PROGRAM defaults to the emulator beside this build; ROM-DIRECTORY to the
// machine's own ROM in ../shared/firmware when it is there, else the
// project's firmware. SOAK_SEED fixes the random keys.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "child_process.h"
#include "polling.h"
#include "sam/pc_keys.h"
#include "test_support.h"
#include "window_session.h"
#include "x_client.h"
#include "x_server.h"

namespace {

using namespace orvane;
using namespace std::chrono;

[[noreturn]] void fail(const std::string& why, test::Child* program = nullptr) {
    if (program) {
        const std::string out = program->out(), err = program->err();
        std::printf("--- stdout\n%s\n--- stderr\n%s\n", out.substr(out.size() > 2000 ? out.size() - 2000 : 0).c_str(),
                    err.substr(err.size() > 4000 ? err.size() - 4000 : 0).c_str());
    }
    std::printf("soak: FAILED: %s\n", why.c_str());
    std::exit(1);
}

long rss_kb(pid_t pid) {
    const std::string status = test::read_file("/proc/" + std::to_string(pid) + "/status");
    const size_t at = status.find("VmRSS:");
    return at == std::string::npos ? -1 : std::atol(status.c_str() + at + 6);
}

// Every PC key but the emulator's own function keys, which reset, load,
// interrupt and quit.
std::vector<std::string> typing_keys() {
    std::vector<std::string> keys;
    for (const PcKey& k : pc_keys) {
        const std::string name = k.name;
        if (name.size() >= 2 && name[0] == 'F' && name[1] >= '0' && name[1] <= '9') continue;
        keys.push_back(name);
    }
    return keys;
}

class Typist {
public:
    Typist(test::XClient& x, unsigned seed) : x_(x), random_(seed), keys_(typing_keys()) {}

    int below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random_); }
    const std::string& any_key() { return keys_[static_cast<size_t>(below(static_cast<int>(keys_.size())))]; }

    // A key alone, or now and then with Shift or Ctrl around it.
    void tap(const std::string& key, milliseconds hold) {
        const char* modifier = below(8) == 0 ? (below(2) ? "Shift_L" : "Control_L") : nullptr;
        if (modifier) x_.key(modifier, true);
        x_.key(key, true);
        if (hold.count()) std::this_thread::sleep_for(hold);
        x_.key(key, false);
        if (modifier) x_.key(modifier, false);
    }

private:
    test::XClient& x_;
    std::mt19937 random_;
    std::vector<std::string> keys_;
};

}  // namespace

int main(int argc, char** argv) {
    const int run_minutes = argc > 1 ? std::atoi(argv[1]) : 10;
    const std::string program_path = argc > 2 ? argv[2] : test::emulator_program();
    std::string rom_dir = argc > 3                    ? argv[3]
                          : test::machine_rom_at_hand() ? test::machine_rom_dir()
                                                        : test::project_firmware_dir();
    const long growth_limit_kb = std::getenv("GROWTH_KB") ? std::atol(std::getenv("GROWTH_KB")) : 8192;
    const unsigned seed = std::getenv("SOAK_SEED") ? static_cast<unsigned>(std::atol(std::getenv("SOAK_SEED")))
                                                   : std::random_device{}();

    // A private server, so the keys typed reach nothing else.
    test::XServer server;
    if (!server.start("800x600x24")) fail(server.why_not());
    test::TempDir work;
    for (const char* rom : {"sam_rom0.rom", "sam_rom1.rom"})
        if (!test::write_file(work.file(rom), test::read_file(rom_dir + "/" + rom)) ||
            test::read_file(work.file(rom)).empty())
            fail("no ROM image " + rom_dir + "/" + rom);

    test::Child program;
    test::ChildSetup setup;
    setup.directory = work.path;
    // At max speed: as much of the machine's work as the host can do in the
    // soak's time.
    setup.environment = {"DISPLAY=" + server.display(), "ORVANE_PRINTER=" + work.file("printer.out"),
                         "ORVANE_SPEED=max"};
    // ASan's quarantine would hold on to freed memory and read as growth.
    if (!std::getenv("ASAN_OPTIONS")) setup.environment.push_back("ASAN_OPTIONS=quarantine_size_mb=1");
    if (!program.start(program_path, {}, setup)) fail(program.why_not());

    test::XClient x;
    if (!x.open(server.display())) fail("no connection to " + server.display());
    unsigned long window = 0;
    if (!test::poll_until([&] { return (window = x.find_window("Orvane")) != 0 || !program.running(); }, seconds(30)) ||
        !window)
        fail(program.running() ? "no window within 30 s" : "the program ended before its window appeared", &program);
    x.focus(window);
    // The ROM's start-up: memory test, screen set-up.
    std::this_thread::sleep_for(seconds(5));
    const long rss_start = rss_kb(program.pid());
    std::printf("soak: seed %u, %d min, program %s, ROM %s\n", seed, run_minutes, program_path.c_str(), rom_dir.c_str());
    std::printf("soak: VmRSS at start %ld kB\n", rss_start);
    std::fflush(stdout);

    Typist typist(x, seed);
    long typed = 0, resets = 0, bursts = 0, max_rss = rss_start;
    const auto end = steady_clock::now() + std::chrono::minutes(run_minutes);
    auto next_sample = steady_clock::now() + seconds(30);
    while (steady_clock::now() < end) {
        if (!program.running()) fail("the program died after " + std::to_string(typed) + " keys", &program);
        // A reset sets the graphics mode again, and the window comes back.
        if ((window = x.find_window("Orvane"))) x.focus(window);
        switch (typist.below(10)) {
            case 0:
            case 1:  // a burst as fast as the server takes it
                for (int i = 0; i < 200; ++i) typist.tap(typist.any_key(), milliseconds(0));
                typed += 200;
                ++bursts;
                break;
            case 2:
                if (typist.below(2) == 0) {
                    typist.tap("F11", milliseconds(60));
                    ++resets;
                } else if (typist.below(8) == 0) {
                    typist.tap(typist.below(2) ? "F1" : "F12", milliseconds(60));
                }
                break;
            default:  // a person typing: each key held 50-100 ms
                for (int i = 0; i < 10; ++i) {
                    typist.tap(typist.any_key(), milliseconds(50 + typist.below(50)));
                    std::this_thread::sleep_for(milliseconds(typist.below(200)));
                }
                typed += 10;
                break;
        }
        const long now_rss = rss_kb(program.pid());
        if (now_rss > max_rss) max_rss = now_rss;
        if (steady_clock::now() >= next_sample) {
            std::printf("soak: %ld min left, %ld keys, %ld resets, VmRSS %ld kB\n",
                        static_cast<long>(duration_cast<std::chrono::minutes>(end - steady_clock::now()).count()), typed, resets,
                        now_rss);
            std::fflush(stdout);
            next_sample = steady_clock::now() + seconds(60);
        }
    }

    if (!program.running()) fail("the program died after " + std::to_string(typed) + " keys", &program);
    // Let a last burst drain before the final figure.
    std::this_thread::sleep_for(seconds(3));
    const long rss_end = rss_kb(program.pid());
    std::printf("soak: typed %ld keys (%ld bursts of 200), %ld resets\n", typed, bursts, resets);
    std::printf("soak: VmRSS at start %ld kB, at end %ld kB, highest %ld kB\n", rss_start, rss_end, max_rss);

    // Still responding: F10 quits with status 0.
    const bool quit = test::poll_until(
        [&] {
            if ((window = x.find_window("Orvane"))) x.focus(window);
            typist.tap("F10", milliseconds(60));
            return program.wait_exit(milliseconds(200)).ended;
        },
        seconds(30));
    x.close();
    if (!quit) fail("F10 did not end the program within 30 s", &program);
    const test::Exit exit = program.wait_exit(milliseconds(0));
    if (!exit.with_status(0)) fail("the program " + test::describe(exit), &program);
    const long growth = rss_end - rss_start;
    if (growth > growth_limit_kb)
        fail("resident memory grew by " + std::to_string(growth) + " kB (limit " + std::to_string(growth_limit_kb) +
             " kB)");
    std::printf("soak: passed: F10 quit with status 0; memory grew by %ld kB\n", growth);
    return 0;
}
