// Speed of the processor core against z80ex, a Z80 core written elsewhere,
// on the first groups of the instruction exerciser.
//
// Ours runs twice: on the machine (its run loop z80_run at max speed, paged
// memory, the frames' interrupts and frame work, printing through the
// printer ports)
// and on cpm-run's flat bus. The peer runs the same memory image on a flat
// 64 KB array. A run ends when the BDOS has printed the title and the groups
// asked for (ORVANE_BENCH_GROUPS, default 2) and jumps to the warm boot.
// Each is run five times, interleaved; the closing lines give the medians.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>
#include <z80ex/z80ex.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "sam/settings.h"
#include "cpm_bus.h"
#include "cpm_image.h"
#include "cpu/z80.h"
#include "files/printer.h"
#include "host/pacing.h"
#include "host/window_face.h"
#include "sam/frame.h"
#include "sam/memory.h"
#include "sam/processor.h"
#include "sound/sound.h"

namespace {

using namespace orvane;

const std::string zexdoc = std::string(ORVANE_SHARED_DIR) + "/z80/zexdoc.com";
constexpr int REPETITIONS = 5;

int groups() {
    const char* g = std::getenv("ORVANE_BENCH_GROUPS");
    int n = g ? std::atoi(g) : 2;
    return n < 1 ? 1 : n > 67 ? 67 : n;
}

cpm::Image image;

bool load_image(benchmark::State& state) {
    // The title is a line too.
    if (const char* fault = cpm::load(zexdoc.c_str(), image, static_cast<uint8_t>(groups() + 1))) {
        state.SkipWithError((zexdoc + ": " + fault).c_str());
        return false;
    }
    return true;
}

// Where the exerciser enables interrupts: found by count_ours.
std::vector<uint16_t> enables;

// The machine with RAM pages 0-3 in its four sections holding the image.
// The exerciser enables interrupts, and the machine's frame interrupt would
// then run page zero, which holds no handler: each EI it executes becomes a
// NOP (as long, and as many instructions), so the machine does the peer's
// work while its interrupt line still comes and goes every frame.
bool load_machine(benchmark::State& state) {
    if (!load_image(state)) return false;
    if (alloc_pages(RAM_PAGES) != 0) {
        state.SkipWithError("not enough memory");
        return false;
    }
    reset_registers();
    reset_paging();
    set_lmpr(0x20);
    set_hmpr(0x02);
    biosprint(PRINTER_INIT, 0, 0);
    // As the program starts it: a sound chip never powered on would run its
    // noise generators from nothing, every 256 of its clocks.
    sound_power_on();
    for (uint16_t at : enables) image.memory[at] = 0x00;
    for (int page = 0; page < 4; ++page) std::memcpy(page_table[page]->data, image.memory + page * PAGE_SIZE, PAGE_SIZE);
    cpu.PC = image.pc;
    cpu.SP = image.sp;
    // The frame work of the window, with no window open: at max speed.
    use_window_face();
    set_speed(Speed::max);
    return true;
}

// The machine's HALT message at the warm boot would land among the figures;
// it goes to /dev/null while ours runs.
struct QuietStdout {
    QuietStdout() {
        std::fflush(stdout);
        saved = dup(STDOUT_FILENO);
        int null = open("/dev/null", O_WRONLY);
        dup2(null, STDOUT_FILENO);
        close(null);
    }
    ~QuietStdout() {
        std::fflush(stdout);
        dup2(saved, STDOUT_FILENO);
        close(saved);
    }
    int saved;
};

struct Figures {
    std::vector<double> seconds;
    uint64_t instructions = 0;
    uint64_t tstates = 0;
    double median() const {
        std::vector<double> s = seconds;
        std::sort(s.begin(), s.end());
        return s.empty() ? 0 : s[s.size() / 2];
    }
};
Figures machine, flat, peer;

using Clock = std::chrono::steady_clock;
double since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// The instructions ours executes to the same point, counted once outside the
// timed runs: a step is an instruction, as the peer's count below has it.
// The EIs among them are kept in `enables`.
uint64_t count_ours() {
    cpm::Image copy = image;
    std::FILE* null = std::fopen("/dev/null", "w");
    cpm::Bus bus{copy.memory, null};
    Z80State s{};
    s.PC = copy.pc;
    s.SP = copy.sp;
    uint64_t n = 0;
    for (; !s.halted; ++n) {
        if (copy.memory[s.PC] == 0xFB && std::find(enables.begin(), enables.end(), s.PC) == enables.end())
            enables.push_back(s.PC);
        z80_step(s, bus);
    }
    std::fclose(null);
    return n;
}

void report(benchmark::State& state, const Figures& f) {
    state.counters["instructions"] = static_cast<double>(f.instructions);
    state.counters["tstates"] = static_cast<double>(f.tstates);
    state.counters["rate"] =
        benchmark::Counter(static_cast<double>(f.instructions) * state.iterations(), benchmark::Counter::kIsRate);
}

void BM_OrvaneMachine(benchmark::State& state) {
    settings.printer = "/dev/null";
    for (auto _ : state) {
        state.PauseTiming();
        if (!load_image(state)) break;
        if (machine.instructions == 0) machine.instructions = count_ours();
        if (!load_machine(state)) break;
        const uint64_t start_t = cpu.tstates;
        {
            QuietStdout quiet;
            state.ResumeTiming();
            auto start = Clock::now();
            z80_run();
            machine.seconds.push_back(since(start));
            state.PauseTiming();
        }
        machine.tstates = cpu.tstates - start_t;
        if (cpu.PC != cpm::WARM_BOOT_HALT) state.SkipWithError("the exerciser did not reach the warm boot");
        free_pages();
        state.ResumeTiming();
    }
    report(state, machine);
}

void BM_OrvaneFlatBus(benchmark::State& state) {
    std::FILE* null = std::fopen("/dev/null", "w");
    for (auto _ : state) {
        state.PauseTiming();
        if (!load_image(state)) break;
        if (flat.instructions == 0) flat.instructions = count_ours();
        Z80State s{};
        s.PC = image.pc;
        s.SP = image.sp;
        cpm::Bus bus{image.memory, null};
        state.ResumeTiming();
        auto start = Clock::now();
        z80_run(s, bus);
        flat.seconds.push_back(since(start));
        state.PauseTiming();
        flat.tstates = s.tstates;
        if (s.PC != cpm::WARM_BOOT_HALT + 1) state.SkipWithError("the exerciser did not reach the warm boot");
        state.ResumeTiming();
    }
    std::fclose(null);
    report(state, flat);
}

Z80EX_BYTE peer_read(Z80EX_CONTEXT*, Z80EX_WORD address, int, void*) { return image.memory[address]; }
void peer_write(Z80EX_CONTEXT*, Z80EX_WORD address, Z80EX_BYTE value, void*) { image.memory[address] = value; }
Z80EX_BYTE peer_in(Z80EX_CONTEXT*, Z80EX_WORD, void*) { return 0xFF; }
void peer_out(Z80EX_CONTEXT*, Z80EX_WORD, Z80EX_BYTE, void*) {}
Z80EX_BYTE peer_int_vector(Z80EX_CONTEXT*, void*) { return 0xFF; }

void BM_Z80ex(benchmark::State& state) {
    Z80EX_CONTEXT* z = z80ex_create(peer_read, nullptr, peer_write, nullptr, peer_in, nullptr, peer_out, nullptr,
                                    peer_int_vector, nullptr);
    for (auto _ : state) {
        state.PauseTiming();
        if (!load_image(state)) break;
        z80ex_reset(z);
        z80ex_set_reg(z, regPC, image.pc);
        z80ex_set_reg(z, regSP, image.sp);
        uint64_t n = 0, t = 0;
        state.ResumeTiming();
        auto start = Clock::now();
        while (!z80ex_doing_halt(z)) {
            t += static_cast<uint64_t>(z80ex_step(z));
            if (z80ex_last_op_type(z) == 0) ++n;  // a prefix is a step of its own there
        }
        peer.seconds.push_back(since(start));
        state.PauseTiming();
        peer.instructions = n;
        peer.tstates = t;
        state.ResumeTiming();
    }
    z80ex_destroy(z);
    report(state, peer);
}

}  // namespace

BENCHMARK(BM_OrvaneMachine)->Iterations(1)->Repetitions(REPETITIONS)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_OrvaneFlatBus)->Iterations(1)->Repetitions(REPETITIONS)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Z80ex)->Iterations(1)->Repetitions(REPETITIONS)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv) {
    // The three take turns, so a machine whose speed drifts slows all alike.
    std::vector<char*> args(argv, argv + argc);
    std::string interleave = "--benchmark_enable_random_interleaving=true";
    args.insert(args.begin() + 1, interleave.data());
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    const double p = peer.median();
    if (p <= 0) return 0;
    const double peer_rate = static_cast<double>(peer.instructions) / p;
    std::printf("zexdoc, first %d groups, medians of %d: z80ex %.1f M instructions/s (%llu instructions, %llu T-states)\n",
                groups(), REPETITIONS, peer_rate / 1e6, static_cast<unsigned long long>(peer.instructions),
                static_cast<unsigned long long>(peer.tstates));
    for (auto [name, f] : {std::pair<const char*, const Figures*>{"machine", &machine}, {"flat bus", &flat}}) {
        const double m = f->median();
        if (m <= 0) continue;
        const double rate = static_cast<double>(f->instructions) / m;
        std::printf("ours on the %s: %.1f M instructions/s (%llu instructions, %llu T-states%s); ratio %.2f\n", name,
                    rate / 1e6, static_cast<unsigned long long>(f->instructions),
                    static_cast<unsigned long long>(f->tstates), f->tstates == peer.tstates ? ", as z80ex" : ", NOT as z80ex",
                    rate / peer_rate);
    }
    return 0;
}
