// rom-trace: runs the machine's ROM without the host's timer and keyboard,
// frame by frame, and reports what the firmware does with the ports.
//
//   rom-trace [--frames N] [--type FRAME:TEXT]... [--key FRAME:CODE]...
//             [--dump FILE.png] [--dump-at FRAME:FILE.png]... [--dump-ram FILE]
//             [--pcs] [--log N] [--trace FRAME:COUNT]
//
// It is started, like the emulator, in a directory that holds the two ROM
// images. Each frame is the machine's own: 119,808 T-states of emulated
// time with its frame and line interrupts, then the frame work, as fast as
// the host runs it. Typed text is turned into PC key presses, each held for
// a few frames. --trace prints the registers before each of COUNT
// instructions from the start of frame FRAME.
//
// The processor runs on a bus of the tool's own that passes everything to the
// machine's and notes the port accesses on the way, so the machine behaves
// exactly as in the emulator.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "cpu/z80.h"
#include "files/png_file.h"
#include "files/printer.h"
#include "headless/headless_face.h"
#include "sam/frame.h"
#include "sam/frame_run.h"
#include "sam/keyboard.h"
#include "sam/machine_bus.h"
#include "sam/memory.h"
#include "sam/pc_keys.h"
#include "sam/ports.h"
#include "sam/processor.h"
#include "video/screen.h"

namespace {

using namespace orvane;

struct PortStats {
    unsigned long count = 0;
    uint16_t first_pc = 0;
    long first_frame = -1;
    bool highs[256] = {};
    bool values[256] = {};
};

PortStats in_stats[256], out_stats[256];
long frame_number = 0;
long log_limit = 0;
long logged = 0;

void note(PortStats& s, uint8_t high, uint8_t value) {
    if (s.count++ == 0) {
        s.first_pc = cpu.PC;
        s.first_frame = frame_number;
    }
    s.highs[high] = true;
    s.values[value] = true;
}

struct TraceBus : MachineBus {
    uint8_t in(uint16_t port) {
        const uint8_t low = static_cast<uint8_t>(port), high = static_cast<uint8_t>(port >> 8);
        uint8_t v = MachineBus::in(port);
        note(in_stats[low], high, v);
        if (logged < log_limit) {
            ++logged;
            std::printf("frame %ld pc %04X in  %3u hi %02X -> %02X\n", frame_number, cpu.PC, low, high, v);
        }
        return v;
    }
    void out(uint16_t port, uint8_t value) {
        const uint8_t low = static_cast<uint8_t>(port), high = static_cast<uint8_t>(port >> 8);
        note(out_stats[low], high, value);
        if (logged < log_limit) {
            ++logged;
            std::printf("frame %ld pc %04X out %3u hi %02X <- %02X\n", frame_number, cpu.PC, low, high, value);
        }
        MachineBus::out(port, value);
    }
};
static_assert(Z80Bus<TraceBus>);

}  // namespace

namespace {

struct KeyStep {
    long frame;
    int code;
    int pressed;
};
std::vector<KeyStep> key_steps;

constexpr int HOLD_FRAMES = 4;
constexpr int GAP_FRAMES = 4;
constexpr int PC_SHIFT = pc_code("Shift_L");

void schedule_text(long frame, const std::string& text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '\\' && i + 1 < text.size() && text[i + 1] == 'n') {
            c = '\n';
            ++i;
        }
        bool shifted = false;
        const PcKey* key = pc_key_typing(c, shifted);
        if (!key) {
            std::fprintf(stderr, "rom-trace: no PC key for '%c'\n", c);
            std::exit(2);
        }
        const int code = key->code;
        if (shifted) key_steps.push_back({frame, PC_SHIFT, 1});
        key_steps.push_back({frame, code, 1});
        key_steps.push_back({frame + HOLD_FRAMES, code, 0});
        if (shifted) key_steps.push_back({frame + HOLD_FRAMES, PC_SHIFT, 0});
        frame += HOLD_FRAMES + GAP_FRAMES;
    }
}

void apply_keys(long frame) {
    for (const KeyStep& k : key_steps)
        if (k.frame == frame) key_event(k.code, k.pressed);
}

// The PC screen as the emulator's window shows it at scale 1.
void dump_screen(const std::string& path) {
    std::string error;
    if (!write_png(path, {PC_SCREEN_W, PC_SCREEN_H, picture_rgb(1)}, &error))
        std::fprintf(stderr, "rom-trace: %s\n", error.c_str());
}

// The first twelve of the byte values seen, and how many there were.
void show_seen(const bool (&seen)[256]) {
    int shown = 0, total = 0;
    for (int v = 0; v < 256; ++v) {
        if (!seen[v]) continue;
        if (shown < 12) {
            std::printf(" %02X", v);
            ++shown;
        }
        ++total;
    }
    if (total > shown) std::printf(" ... (%d)", total);
}

void report_ports() {
    auto show = [](const char* dir, PortStats* stats) {
        for (int p = 0; p < 256; ++p) {
            const PortStats& s = stats[p];
            if (!s.count) continue;
            std::printf("%s %3d (0x%02X): %9lu times, first at pc %04X frame %ld; high bytes:", dir, p, p, s.count,
                        s.first_pc, s.first_frame);
            show_seen(s.highs);
            std::printf("; values:");
            show_seen(s.values);
            std::printf("\n");
        }
    };
    show("in ", in_stats);
    show("out", out_stats);
}

struct DumpAt {
    long frame;
    std::string path;
};

}  // namespace

int main(int argc, char** argv) {
    long frames = 250;
    bool pcs = false;
    long trace_frame = -1, trace_count = 0;
    std::string dump, ram_dump;
    std::vector<DumpAt> dumps;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto next = [&]() -> std::string {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "rom-trace: %s needs a value\n", a.c_str());
                std::exit(2);
            }
            return argv[++i];
        };
        auto frame_and = [](const std::string& v, std::string& rest) {
            std::size_t colon = v.find(':');
            rest = colon == std::string::npos ? "" : v.substr(colon + 1);
            return std::atol(v.c_str());
        };
        std::string rest;
        if (a == "--frames") frames = std::atol(next().c_str());
        else if (a == "--pcs") pcs = true;
        else if (a == "--trace") {
            trace_frame = frame_and(next(), rest);
            trace_count = std::atol(rest.c_str());
        }
        else if (a == "--log") log_limit = std::atol(next().c_str());
        else if (a == "--dump") dump = next();
        else if (a == "--dump-ram") ram_dump = next();
        else if (a == "--dump-at") {
            long f = frame_and(next(), rest);
            dumps.push_back({f, rest});
        } else if (a == "--type") {
            long f = frame_and(next(), rest);
            schedule_text(f, rest);
        } else if (a == "--key") {
            long f = frame_and(next(), rest);
            int code = static_cast<int>(std::strtol(rest.c_str(), nullptr, 0));
            key_steps.push_back({f, code, 1});
            key_steps.push_back({f + HOLD_FRAMES, code, 0});
        } else {
            std::fprintf(stderr, "rom-trace: unknown option %s\n", a.c_str());
            return 2;
        }
    }

    // The headless face: the picture in memory, no X display needed.
    use_headless_face();
    if (alloc_pages(RAM_PAGES) != 0 || load_roms(".") != 0) {
        std::fprintf(stderr, "rom-trace: no pages or no ROM images here\n");
        return 1;
    }
    printer_service = biosprint;
    machine_reset();
    TraceBus bus;

    for (frame_number = 0; frame_number < frames; ++frame_number) {
        apply_keys(frame_number);
        for (const DumpAt& d : dumps)
            if (d.frame == frame_number) dump_screen(d.path);
        const uint64_t end = frame_start(cpu.tstates) + T_STATES_PER_FRAME;
        if (frame_number == trace_frame) {
            for (long n = 0; n < trace_count && cpu.tstates < end; ++n) {
                std::printf("frame %ld step %ld t %u pc %04X sp %04X a %02X iff %02X\n", frame_number, n,
                            frame_tstate(cpu.tstates), cpu.PC, cpu.SP, hi(cpu.AF), cpu.int_state);
                run_with_interrupts(bus, cpu.tstates + 1);
            }
        }
        run_with_interrupts(bus, end);
        if (pcs) std::printf("frame %ld ends at pc %04X sp %04X iff %02X\n", frame_number, cpu.PC, cpu.SP, cpu.int_state);
        if (!frame_work()) break;
    }
    report_ports();
    std::printf("LMPR %02X HMPR %02X VMPR %02X mode %d page %d; border %d; CLUT", lmpr, hmpr, vmpr, screen_mode + 1,
                screen_page, border_index);
    for (uint8_t c : clut) std::printf(" %02X", c);
    std::printf("\n");
    if (!dump.empty()) dump_screen(dump);
    if (!ram_dump.empty()) {
        // The 32 RAM pages in order, 512 KB.
        if (std::FILE* f = std::fopen(ram_dump.c_str(), "wb")) {
            for (int p = 0; p < RAM_PAGES; ++p) std::fwrite(page_table[p]->data, 1, PAGE_SIZE, f);
            std::fclose(f);
        }
    }
    free_pages();
    return 0;
}
