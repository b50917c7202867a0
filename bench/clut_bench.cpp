// What palette-heavy programs cost on the host: one CLUT write, and a frame
// in which the program writes the CLUT 192 times (once a display line),
// against a frame without CLUT writes and against a plain memory-bitmap copy
// of the PC screen, all in the same run and in the real window. The window
// scale comes from ORVANE_SCALE as in the emulator. Needs an X display:
//
//     xvfb-run -a -s "-screen 0 1280x1024x24" build-rel/bench/clut_bench
#include <allegro.h>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "host/display.h"
#include "ratio_reporter.h"
#include "sam/memory.h"
#include "video/palette.h"
#include "video/screen.h"

namespace {

using namespace orvane;

constexpr uint8_t VMPR_MODE4_PAGE2 = 0x62;

void set_up_machine() {
    if (alloc_pages(RAM_PAGES) != 0) {
        std::fprintf(stderr, "clut_bench: no memory for the pages\n");
        std::exit(1);
    }
    reset_paging();
    set_hmpr(0x02);
    set_vmpr(VMPR_MODE4_PAGE2);
    screen_refresh();
}

// One frame of a program: it writes one display line (as a frame counter
// or a scroller would) and changes the CLUT `writes` times, then the frame
// is drawn.
void run_frame(int frame, int writes) {
    const int y = frame % DISPLAY_H;
    const uint16_t line = static_cast<uint16_t>(0x8000 + 128 * y);
    for (int i = 0; i < 128; ++i) mem_write(static_cast<uint16_t>(line + i), static_cast<uint8_t>(frame + i));
    for (int w = 0; w < writes; ++w) set_clut_entry(w & 15, static_cast<uint8_t>(frame + w));
    screen_refresh();
}

void BM_ClutWrite(benchmark::State& state) {
    int n = 0;
    for (auto _ : state) {
        set_clut_entry(n & 15, static_cast<uint8_t>(n >> 4));
        ++n;
    }
}
BENCHMARK(BM_ClutWrite);

void BM_Frame(benchmark::State& state) {
    const int writes = static_cast<int>(state.range(0));
    int frame = 0;
    for (auto _ : state) run_frame(frame++, writes);
}
BENCHMARK(BM_Frame)->ArgName("clut_writes")->Arg(0)->Arg(192);

void BM_FullRedraw(benchmark::State& state) {
    for (auto _ : state) {
        redraw_all = 1;
        screen_refresh();
    }
}
BENCHMARK(BM_FullRedraw);

// The peer that does not depend on the window: the PC screen copied between
// two memory bitmaps.
void BM_MemoryBitmapBlit(benchmark::State& state) {
    BITMAP* from = create_bitmap(PC_SCREEN_W, PC_SCREEN_H);
    BITMAP* to = create_bitmap(PC_SCREEN_W, PC_SCREEN_H);
    clear_to_color(from, 3);
    for (auto _ : state) {
        blit(from, to, 0, 0, 0, 0, PC_SCREEN_W, PC_SCREEN_H);
        benchmark::DoNotOptimize(to->line[0][0]);
    }
    destroy_bitmap(from);
    destroy_bitmap(to);
}
BENCHMARK(BM_MemoryBitmapBlit);

}  // namespace

int main(int argc, char** argv) {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) {
        std::fprintf(stderr, "clut_bench: needs an X display; run it under xvfb-run -a\n");
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    if (display_init() != 0) {
        std::fprintf(stderr, "clut_bench: no graphics mode on %s\n", display);
        return 1;
    }
    // Allegro's X11 window is mapped and drawn by its background thread,
    // which the timer starts; the emulator installs it too.
    install_timer();
    set_up_machine();
    std::printf("window scale %d: %dx%d window, 8-bit screen converted for the X visual\n", window_scale,
                PC_SCREEN_W * window_scale, PC_SCREEN_H * window_scale);

    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\n");
    print_ratio(reporter, "one CLUT write / memory-bitmap copy of the PC screen", "BM_ClutWrite",
                "BM_MemoryBitmapBlit");
    print_ratio(reporter, "frame with 192 CLUT writes / frame without", "BM_Frame/clut_writes:192",
                "BM_Frame/clut_writes:0");
    print_ratio(reporter, "frame without CLUT writes / memory-bitmap copy", "BM_Frame/clut_writes:0",
                "BM_MemoryBitmapBlit");
    print_ratio(reporter, "full redraw (192 lines) / memory-bitmap copy", "BM_FullRedraw", "BM_MemoryBitmapBlit");
    benchmark::Shutdown();
    free_pages();
    return 0;
}
