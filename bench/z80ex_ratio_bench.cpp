// Instruction rate of the machine's processor against z80ex, a Z80 core
// written elsewhere, on the first groups of the instruction exerciser.
//
// Ours runs through the real run loop (z80_run): paged mem_read/mem_write,
// the frame_event test after every instruction, printing through the
// printer ports. The peer runs the same memory image on a flat 64 KB array.
// The run ends when the BDOS has printed the title and the groups asked
// for (ORVANE_BENCH_GROUPS, default 2) and jumps to the warm boot.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>
#include <z80ex/z80ex.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "cpm_machine.h"
#include "cpu/z80.h"
#include "sam/frame.h"
#include "sam/memory.h"

namespace {

using namespace orvane;

const std::string zexdoc = std::string(ORVANE_SHARED_DIR) + "/z80/zexdoc.com";

int groups() {
    const char* g = std::getenv("ORVANE_BENCH_GROUPS");
    int n = g ? std::atoi(g) : 2;
    return n < 1 ? 1 : n > 67 ? 67 : n;
}

uint8_t stop_lines() { return static_cast<uint8_t>(groups() + 1); }  // the title is a line too

bool load_machine(benchmark::State& state) {
    if (const char* fault = cpm::load(zexdoc.c_str(), stop_lines())) {
        state.SkipWithError((zexdoc + ": " + fault).c_str());
        return false;
    }
    return true;
}

// The processor's HALT message at the warm boot would land among the
// figures; it goes to /dev/null while ours runs.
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

// Best time of any iteration, for the closing line.
double our_seconds = 0;
double peer_seconds = 0;
int64_t our_count = 0;
int64_t peer_count = 0;

using Clock = std::chrono::steady_clock;
double since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }
void keep_best(double& best, double seconds) {
    if (best == 0 || seconds < best) best = seconds;
}

// The instructions ours executes to the same point, counted once outside
// the timed run (z80_run counts nothing).
int64_t count_ours() {
    if (cpm::load(zexdoc.c_str(), stop_lines())) return 0;
    QuietStdout quiet;
    int64_t n = 0;
    frame_event.store(EVENT_NONE);
    do {
        z80_step();
        ++n;
    } while (frame_event.load(std::memory_order_relaxed) == EVENT_NONE);
    free_pages();
    return n;
}

void BM_Orvane(benchmark::State& state) {
    setenv("ORVANE_PRINTER", "/dev/null", 1);
    if (our_count == 0) our_count = count_ours();
    for (auto _ : state) {
        state.PauseTiming();
        if (!load_machine(state)) break;
        {
            QuietStdout quiet;
            state.ResumeTiming();
            auto start = Clock::now();
            z80_run();
            keep_best(our_seconds, since(start));
            state.PauseTiming();
        }
        if (cpu.PC != cpm::WARM_BOOT_HALT) state.SkipWithError("the exerciser did not reach the warm boot");
        free_pages();
        state.ResumeTiming();
    }
    state.counters["instructions"] = static_cast<double>(our_count);
    state.counters["rate"] = benchmark::Counter(static_cast<double>(our_count) * state.iterations(),
                                                benchmark::Counter::kIsRate);
}

uint8_t peer_mem[65536];
Z80EX_BYTE peer_read(Z80EX_CONTEXT*, Z80EX_WORD address, int, void*) { return peer_mem[address]; }
void peer_write(Z80EX_CONTEXT*, Z80EX_WORD address, Z80EX_BYTE value, void*) { peer_mem[address] = value; }
Z80EX_BYTE peer_in(Z80EX_CONTEXT*, Z80EX_WORD, void*) { return 0xFF; }
void peer_out(Z80EX_CONTEXT*, Z80EX_WORD, Z80EX_BYTE, void*) {}
Z80EX_BYTE peer_int_vector(Z80EX_CONTEXT*, void*) { return 0xFF; }

void BM_Z80ex(benchmark::State& state) {
    Z80EX_CONTEXT* z = z80ex_create(peer_read, nullptr, peer_write, nullptr, peer_in, nullptr, peer_out, nullptr,
                                    peer_int_vector, nullptr);
    int64_t n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        if (!load_machine(state)) break;
        for (int a = 0; a < 65536; ++a) peer_mem[a] = mem_read(static_cast<uint16_t>(a));
        z80ex_reset(z);
        z80ex_set_reg(z, regPC, cpu.PC);
        z80ex_set_reg(z, regSP, cpu.SP);
        free_pages();
        n = 0;
        state.ResumeTiming();
        auto start = Clock::now();
        while (!z80ex_doing_halt(z)) {
            z80ex_step(z);
            if (z80ex_last_op_type(z) == 0) ++n;  // a prefix is a step of its own there
        }
        keep_best(peer_seconds, since(start));
        state.PauseTiming();
        if (z80ex_get_reg(z, regPC) != cpm::WARM_BOOT_HALT) state.SkipWithError("the peer did not reach the warm boot");
        state.ResumeTiming();
    }
    z80ex_destroy(z);
    peer_count = n;
    state.counters["instructions"] = static_cast<double>(n);
    state.counters["rate"] =
        benchmark::Counter(static_cast<double>(n) * state.iterations(), benchmark::Counter::kIsRate);
}

}  // namespace

BENCHMARK(BM_Orvane)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Z80ex)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (our_seconds > 0 && peer_seconds > 0) {
        double our_rate = static_cast<double>(our_count) / our_seconds;
        double peer_rate = static_cast<double>(peer_count) / peer_seconds;
        std::printf("zexdoc, first %d groups: ours %.1f M instructions/s (%lld), z80ex %.1f M/s (%lld); ratio %.2f\n",
                    groups(), our_rate / 1e6, static_cast<long long>(our_count), peer_rate / 1e6,
                    static_cast<long long>(peer_count), our_rate / peer_rate);
    }
    return 0;
}
