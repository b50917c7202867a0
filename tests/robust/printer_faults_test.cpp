// The printer when its destination fails: a destination that may not be
// written, a file system that fills up while a program prints, and the
// emulator killed in the middle of printing. A program that waits for the
// printer before each byte must lose none of them, and every byte that the
// emulator has let go of is in the file, whatever happens to the process.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>

#include "sam/settings.h"
#include "child_process.h"
#include "polling.h"
#include "printer_fixture.h"
#include "test_support.h"
#include "emulator_fixture.h"

namespace orvane {
namespace {

using namespace std::chrono_literals;

using test::count_lines;
using test::READY;
using test::STATUS_MASK;
using PrinterFault = test::PrinterTest;

struct UnwritableCase {
    const char* name;
    const char* reason;  // as strerror puts it
};

void PrintTo(const UnwritableCase& c, std::ostream* os) { *os << c.name; }

class UnwritableDestination : public PrinterFault, public ::testing::WithParamInterface<UnwritableCase> {};

// Each way of being unwritable is told once, by name and reason, and shows
// as an error in the status; the program is not stopped, and nothing that
// was there is changed.
TEST_P(UnwritableDestination, IsToldOnceAndShownAsAnError) {
    const std::string name = GetParam().name;
    std::string path;
    if (name == "a_directory") {
        path = dir.file("lpt");
        ASSERT_EQ(mkdir(path.c_str(), 0755), 0);
    } else if (name == "a_read_only_file") {
        path = dir.file("lpt");
        test::write_file(path, "old");
        ASSERT_EQ(chmod(path.c_str(), 0444), 0);
    } else if (name == "in_a_read_only_directory") {
        ASSERT_EQ(mkdir(dir.file("ro").c_str(), 0555), 0);
        path = dir.file("ro/lpt");
    }
    test::open_to_everyone(dir.path);
    test::ChildRun r = test::run_unprivileged([&] {
        settings.printer = path;
        biosprint(PRINTER_INIT, 0, 0);
        if ((biosprint(PRINTER_STATUS, 0, 0) & STATUS_MASK) != READY) return 1;  // untried: ready
        for (char c : std::string("hello")) biosprint(PRINTER_WRITE, c, 0);
        if ((biosprint(PRINTER_STATUS, 0, 0) & 0x08) == 0) return 2;
        return 0;
    });
    if (!r.dropped) GTEST_SKIP() << "could not print as an ordinary user";
    EXPECT_EQ(r.result, 0) << r.output;
    EXPECT_EQ(count_lines(r.output), 1u) << r.output;
    EXPECT_NE(r.output.find(path), std::string::npos) << r.output;
    EXPECT_NE(r.output.find(GetParam().reason), std::string::npos) << r.output;
    if (name == "a_read_only_file") {
        EXPECT_EQ(test::read_file(path), "old");
    }
    if (name == "in_a_read_only_directory") {
        EXPECT_FALSE(std::filesystem::exists(path));
    }
}

INSTANTIATE_TEST_SUITE_P(Destinations, UnwritableDestination,
                         ::testing::Values(UnwritableCase{"a_directory", "Is a directory"},
                                           UnwritableCase{"a_read_only_file", "Permission denied"},
                                           UnwritableCase{"in_a_read_only_directory", "Permission denied"}),
                         [](const auto& info) { return std::string(info.param.name); });

// A small file system of the test's own fills up while a program prints,
// waiting for the printer before each byte as a printing program does. The
// user frees some space; the printer comes back by itself, and the file then
// holds every byte the program sent, in order.
TEST_F(PrinterFault, FullFileSystemLosesNoByteOfAProgramThatWaits) {
    const std::string mnt = dir.file("small");
    ASSERT_EQ(mkdir(mnt.c_str(), 0755), 0);
    if (mount("orvane-test", mnt.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=64k") != 0)
        GTEST_SKIP() << "cannot mount a small tmpfs here (" << std::strerror(errno)
                     << "); the failed write itself is tested on /dev/full";
    struct Unmount {
        std::string at;
        ~Unmount() { umount2(at.c_str(), MNT_DETACH); }
    } unmount{mnt};
    const std::string filler = mnt + "/filler";
    test::write_file(filler, std::string(40000, 'f'));
    const std::string path = mnt + "/lpt";
    use(path);

    std::string sent;
    for (int i = 0; i < 40000; ++i) sent += static_cast<char>('A' + i % 23);
    ::testing::internal::CaptureStderr();
    bool full_seen = false;
    for (char c : sent) {
        const auto deadline = std::chrono::steady_clock::now() + 20s;
        while ((biosprint(PRINTER_STATUS, 0, 0) & STATUS_MASK) != READY) {
            if (!full_seen) {
                full_seen = true;
                std::filesystem::remove(filler);
            }
            if (std::chrono::steady_clock::now() > deadline) break;
            std::this_thread::sleep_for(10ms);
        }
        biosprint(PRINTER_WRITE, static_cast<unsigned char>(c), 0);
    }
    // The last byte too may have met the full disk: wait for it as well.
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while ((biosprint(PRINTER_STATUS, 0, 0) & STATUS_MASK) != READY && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(10ms);
    const std::string err = ::testing::internal::GetCapturedStderr();
    ASSERT_TRUE(full_seen) << "the file system never filled up";
    EXPECT_EQ(count_lines(err), 1u) << err;
    EXPECT_NE(err.find("No space left on device"), std::string::npos) << err;
    const std::string printed = test::read_file(path);
    EXPECT_EQ(printed.size(), sent.size());
    EXPECT_TRUE(printed == sent) << "the file is not the stream that was sent";
}

// The emulator killed while a program of its own ROM prints a counting
// stream as fast as the printer takes it: the file holds a gap-free start of
// the stream, no shorter than what had been seen in it before the kill.
//
// The ROM: DI; LD SP,8000h; DE counts from 0, and each turn prints E then D,
// each after waiting for port 233 to report the printer not busy, with a
// falling edge of bit 0 of port 233 after the byte is put on port 232.
const unsigned char counting_rom[] = {
    0xF3,              // 0000 di
    0x31, 0x00, 0x80,  // 0001 ld sp,8000h
    0x11, 0x00, 0x00,  // 0004 ld de,0
    0x7B,              // 0007 loop: ld a,e
    0xCD, 0x14, 0x00,  // 0008 call print
    0x7A,              // 000B ld a,d
    0xCD, 0x14, 0x00,  // 000C call print
    0x13,              // 000F inc de
    0xC3, 0x07, 0x00,  // 0010 jp loop
    0x00,              // 0013
    0xF5,              // 0014 print: push af
    0xDB, 0xE9,        // 0015 wait: in a,(233)
    0xE6, 0x01,        // 0017 and 1
    0x20, 0xFA,        // 0019 jr nz,wait
    0xF1,              // 001B pop af
    0xD3, 0xE8,        // 001C out (232),a
    0x3E, 0x01,        // 001E ld a,1
    0xD3, 0xE9,        // 0020 out (233),a
    0xAF,              // 0022 xor a
    0xD3, 0xE9,        // 0023 out (233),a
    0xC9,              // 0025 ret
};

// Where the stream and the file first part, or the file's size when it is
// all a start of the stream.
size_t first_wrong_byte(const std::string& printed) {
    for (size_t at = 0; at < printed.size(); ++at) {
        const unsigned counter = static_cast<unsigned>(at / 2) & 0xFFFF;
        const unsigned char want = static_cast<unsigned char>(at % 2 == 0 ? counter & 0xFF : counter >> 8);
        if (static_cast<unsigned char>(printed[at]) != want) return at;
    }
    return printed.size();
}

class KilledWhilePrinting : public test::EmulatorTest, public ::testing::WithParamInterface<size_t> {};

TEST_P(KilledWhilePrinting, FileIsAGapFreeStartOfTheStream) {
    const std::string out = dir.file("printer.out");
    ASSERT_TRUE(start(std::string(reinterpret_cast<const char*>(counting_rom), sizeof counting_rom),
                      {"ORVANE_PRINTER=" + out}));

    // Kill once the file has passed the size this case names.
    const size_t kill_after = GetParam();
    size_t seen = 0;
    test::poll_until(
        [&] {
            std::error_code ec;
            const auto size = std::filesystem::file_size(out, ec);
            if (!ec) seen = static_cast<size_t>(size);
            return seen >= kill_after || !program.running();
        },
        120s, std::chrono::milliseconds(5));
    ASSERT_TRUE(program.running()) << "the program ended: " << program.err();
    const test::Exit end = program.stop(SIGKILL);
    ASSERT_GE(seen, kill_after) << "printing did not get that far in time";
    ASSERT_EQ(end.signal, SIGKILL) << test::describe(end);

    const std::string printed = test::read_file(out);
    EXPECT_GE(printed.size(), seen) << "bytes seen in the file before the kill are gone";
    EXPECT_EQ(first_wrong_byte(printed), printed.size()) << "of " << printed.size() << " bytes";
}

// Early in the first turn of the counter, a good way on, and past its wrap.
INSTANTIATE_TEST_SUITE_P(Sizes, KilledWhilePrinting, ::testing::Values(size_t{1000}, size_t{60000}, size_t{140000}));

}  // namespace
}  // namespace orvane
