// The headless machine's speed on the machine's own ROM: from power-on
// through the ROM's boot to BASIC's prompt and then 1,000 frames at the
// prompt, in frames per second of host time, without and with a recording
// (ORVANE_WAV); against the same frames of the bare processor (no picture,
// no sound, no frame work) in the same run, and against the machine's own
// 50 frames a second. Run it from a Release
// build; it needs no X display:
//
//     build-rel/bench/headless_bench
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "files/wav_record.h"
#include "headless/headless_face.h"
#include "ratio_reporter.h"
#include "sam/face.h"
#include "sam/frame.h"
#include "sam/frame_geometry.h"
#include "sam/keyboard.h"
#include "sam/pc_keys.h"
#include "sam/processor.h"

namespace {

using namespace orvane;

// The ROM reaches its copyright screen within 150 frames; a key takes it to
// BASIC, whose prompt then waits for the next.
constexpr int BOOT_FRAMES = 150;
constexpr int KEY_FRAMES = 6;
constexpr int PROMPT_FRAMES = 1000;
constexpr int FRAMES = BOOT_FRAMES + KEY_FRAMES + PROMPT_FRAMES;

void frame_through(bool frame_work_too) {
    if (frame_work_too) {
        run_frame();
    } else {
        processor_run_until(frame_start(cpu.tstates) + T_STATES_PER_FRAME);
        // The keys' frame alone, so that the key pressed is let go as in
        // the machine.
        keyboard_frame();
    }
}

void boot_and_prompt(bool frame_work_too) {
    machine_reset();
    for (int f = 0; f < BOOT_FRAMES; ++f) frame_through(frame_work_too);
    key_event(pc_code("space"), 1);
    for (int f = 0; f < KEY_FRAMES / 2; ++f) frame_through(frame_work_too);
    key_event(pc_code("space"), 0);
    for (int f = 0; f < KEY_FRAMES / 2; ++f) frame_through(frame_work_too);
    for (int f = 0; f < PROMPT_FRAMES; ++f) frame_through(frame_work_too);
}

void BM_HeadlessBootAndPrompt(benchmark::State& state) {
    for (auto _ : state) boot_and_prompt(true);
    state.counters["frames_per_second"] =
        benchmark::Counter(static_cast<double>(FRAMES) * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate);
}
// Two seconds of each, so a run holds dozens of boots.
const std::string MIN_TIME = "/min_time:2.000";
BENCHMARK(BM_HeadlessBootAndPrompt)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The same with ORVANE_WAV's recording: the sound rendered into samples
// and written, every frame.
void BM_HeadlessRecording(benchmark::State& state) {
    char path[] = "/tmp/orvane-bench-XXXXXX.wav";
    const int fd = mkstemps(path, 4);
    if (fd < 0 || !wav_open(path)) {
        state.SkipWithError("no file to record into");
        return;
    }
    close(fd);
    for (auto _ : state) boot_and_prompt(true);
    wav_close();
    std::remove(path);
    state.counters["frames_per_second"] =
        benchmark::Counter(static_cast<double>(FRAMES) * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate);
}
BENCHMARK(BM_HeadlessRecording)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The peer: the processor over the same frames with nothing done between
// them but the keys' frame.
void BM_ProcessorAlone(benchmark::State& state) {
    for (auto _ : state) boot_and_prompt(false);
    state.counters["frames_per_second"] =
        benchmark::Counter(static_cast<double>(FRAMES) * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ProcessorAlone)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    const std::string roms = std::string(ORVANE_SHARED_DIR) + "/firmware";
    use_headless_face();
    CommandLine line;
    if (machine_power_on(line, roms.c_str()) != 0) {
        std::fprintf(stderr, "headless_bench: needs the machine's ROM in %s\n", roms.c_str());
        return 1;
    }
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\n");
    const std::string headless = "BM_HeadlessBootAndPrompt" + MIN_TIME, alone = "BM_ProcessorAlone" + MIN_TIME;
    print_ratio(reporter, "headless frame / bare processor frame", headless, alone);
    print_ratio(reporter, "headless frame, recording / bare processor frame", "BM_HeadlessRecording" + MIN_TIME, alone);
    const auto it = reporter.ns.find(headless);
    if (it != reporter.ns.end() && it->second > 0) {
        const double fps = FRAMES / (it->second / 1e9);
        std::printf("%-58s %12.0f frames/s = %8.1f x the machine's 50\n", "headless, boot and 1,000 frames at the prompt",
                    fps, fps / 50);
    }
    benchmark::Shutdown();
    return 0;
}
