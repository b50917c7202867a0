// What palette-heavy programs cost on the host: frames in which the program
// writes the CLUT 192 times (once a display line, where the beam is, as a
// line-interrupt handler does), with new colours every frame and with the
// same ones, against a frame without CLUT writes, a frame drawn afresh in
// full, and a plain copy of the window's picture between memory bitmaps, all
// in the same run and in the real window. Each frame is drawn and put on the
// window. The window scale comes from ORVANE_SCALE as in the emulator. Needs
// an X display:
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
    // Every entry on every line, so that each CLUT write shows.
    for (int y = 0; y < DISPLAY_H; ++y)
        for (int i = 0; i < 128; ++i) mem_write(static_cast<uint16_t>(0x8000 + 128 * y + i), static_cast<uint8_t>(i * 0x11));
    screen_frame_end();
    display_show();
}

// One frame of a program: it writes one display line (as a frame counter or
// a scroller would) and changes the CLUT `writes` times, each in the right
// border of a line, as the port does: the picture drawn up to the beam, then
// the change. The colours change every frame or repeat those of the last.
void run_frame(int frame, int writes, bool new_colours) {
    const int y = frame % DISPLAY_H;
    const uint16_t line = static_cast<uint16_t>(0x8000 + 128 * y);
    for (int i = 0; i < 128; ++i) mem_write(static_cast<uint16_t>(line + i), static_cast<uint8_t>(frame + i));
    for (int w = 0; w < writes; ++w) {
        screen_draw_to(static_cast<uint32_t>(right_border_starts(w) + 8));
        set_clut_entry(w & 15, static_cast<uint8_t>((new_colours ? frame : 0) + w));
    }
    screen_frame_end();
    display_show();
}

void BM_Frame(benchmark::State& state) {
    const int writes = static_cast<int>(state.range(0));
    const bool new_colours = state.range(1) != 0;
    int frame = 0;
    for (auto _ : state) run_frame(frame++, writes, new_colours);
}
BENCHMARK(BM_Frame)->ArgNames({"clut_writes", "new_colours"})->Args({0, 0})->Args({192, 1})->Args({192, 0});

// Every part of the picture drawn and shown again, as after a reset.
void BM_FullRedraw(benchmark::State& state) {
    uint8_t saved[16];
    for (auto _ : state) {
        for (int e = 0; e < 16; ++e) saved[e] = clut[e];
        screen_reset();
        for (int e = 0; e < 16; ++e) clut[e] = saved[e];
        screen_frame_end();
        display_show();
    }
}
BENCHMARK(BM_FullRedraw);

// The peer that does not depend on the emulator: the window's picture copied
// between two memory bitmaps of the window's size and depth.
void BM_MemoryBitmapBlit(benchmark::State& state) {
    BITMAP* from = create_bitmap(PC_SCREEN_W * display_scale, PC_SCREEN_H * display_scale);
    BITMAP* to = create_bitmap(from->w, from->h);
    clear_to_color(from, makecol(30, 60, 90));
    for (auto _ : state) {
        blit(from, to, 0, 0, 0, 0, from->w, from->h);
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
    std::printf("window scale %d: %dx%d window, %d-bit screen\n", display_scale, PC_SCREEN_W * display_scale,
                PC_SCREEN_H * display_scale, bitmap_color_depth(screen));

    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\n");
    const std::string writes = "BM_Frame/clut_writes:192/new_colours:1", repeats = "BM_Frame/clut_writes:192/new_colours:0",
                      none = "BM_Frame/clut_writes:0/new_colours:0";
    print_ratio(reporter, "frame with 192 new CLUT colours / frame without", writes, none);
    print_ratio(reporter, "frame with 192 CLUT writes repeated / frame without", repeats, none);
    print_ratio(reporter, "frame with 192 new CLUT colours / memory-bitmap copy", writes, "BM_MemoryBitmapBlit");
    print_ratio(reporter, "full redraw / memory-bitmap copy", "BM_FullRedraw", "BM_MemoryBitmapBlit");
    print_ratio(reporter, "frame without CLUT writes / memory-bitmap copy", none, "BM_MemoryBitmapBlit");
    const auto w = reporter.ns.find(writes), n = reporter.ns.find(none);
    if (w != reporter.ns.end() && n != reporter.ns.end())
        std::printf("192 CLUT writes in a frame: %.3f ms of drawing in all, %.3f ms more than a frame without\n",
                    w->second / 1e6, (w->second - n->second) / 1e6);
    benchmark::Shutdown();
    free_pages();
    return 0;
}
