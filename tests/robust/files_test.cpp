// Hostile files: "samfile" in the forms a user can leave it in (absent, a
// directory, unreadable, and sizes around the page and RAM boundaries, up to
// one that wraps through the RAM many times), loaded as F1 loads it; ROM
// images that cannot be read.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "child_process.h"
#include "files/rom_search.h"
#include "sam/frame.h"
#include "sam/memory.h"
#include "test_support.h"

namespace orvane {
namespace {

constexpr uint8_t UNTOUCHED = 0xEE;

// Byte i of a quick-load file: which page-sized chunk it is in, and where in
// it, so a byte in the wrong page or place shows.
uint8_t file_byte(size_t i) { return static_cast<uint8_t>((i / PAGE_SIZE) * 13 + i % 251); }

// AsUser: a readable file loaded by an ordinary user, which shows that the
// unreadable case fails for its permissions alone.
// Fifo: a named pipe that nothing writes to.
enum class Kind { Missing, Sized, Directory, Unreadable, AsUser, Fifo };

struct SamfileCase {
    const char* name;
    Kind kind;
    size_t size;
    const char* message;  // on standard output, exactly
    std::string err;      // a part of the line on standard error, DIR for the directory
};

class Samfile : public ::testing::TestWithParam<SamfileCase> {
protected:
    void SetUp() override {
        test::fresh_machine();
        for (int p = 0; p < RAM_PAGES; ++p) std::memset(page_table[p]->data, UNTOUCHED, PAGE_SIZE);
        cwd = std::filesystem::current_path();
        std::filesystem::current_path(dir.path);
        machine_requests.store(0);
    }
    void TearDown() override {
        std::filesystem::current_path(cwd);
        test::release_machine();
    }
    // F1's work at the next frame, with what it printed on standard output
    // and on standard error.
    static std::string load(std::string& err) {
        post_request(REQUEST_LOAD);
        ::testing::internal::CaptureStdout();
        ::testing::internal::CaptureStderr();
        frame_work();
        err = ::testing::internal::GetCapturedStderr();
        return ::testing::internal::GetCapturedStdout();
    }
    // The same in a child, whose standard error goes to a file of its own so
    // that its output is standard output alone.
    std::string child_err() const { return test::read_file(dir.file("stderr")); }
    std::function<void()> err_to_file() const {
        // Made here, writable by the copy that has given up its rights.
        const std::string path = dir.file("stderr");
        test::write_file(path, "");
        chmod(path.c_str(), 0666);
        return [path] {
            const int fd = open(path.c_str(), O_WRONLY | O_TRUNC);
            if (fd >= 0) dup2(fd, STDERR_FILENO);
        };
    }
    std::string expected_err(std::string part) const {
        const size_t at = part.find("DIR");
        if (at != std::string::npos) part.replace(at, 3, dir.path);
        return part;
    }
    test::TempDir dir;
    std::filesystem::path cwd;
};

// The RAM as it must be after loading `size` bytes from page 1 on: each
// page holds the last chunk that reached it.
std::vector<uint8_t> expected_ram(size_t size) {
    std::vector<uint8_t> ram(static_cast<size_t>(RAM_PAGES) * PAGE_SIZE, UNTOUCHED);
    for (size_t at = 0; at < size; ++at) {
        const size_t page = (1 + at / PAGE_SIZE) % RAM_PAGES;
        ram[page * PAGE_SIZE + at % PAGE_SIZE] = file_byte(at);
    }
    return ram;
}

void expect_ram(const std::vector<uint8_t>& expected) {
    for (int p = 0; p < RAM_PAGES; ++p) {
        const uint8_t* want = expected.data() + static_cast<size_t>(p) * PAGE_SIZE;
        const uint8_t* got = page_table[p]->data;
        if (std::memcmp(want, got, PAGE_SIZE) == 0) continue;
        int at = 0;
        while (want[at] == got[at]) ++at;
        ADD_FAILURE() << "page " << p << " differs first at offset " << at << ": " << int(got[at]) << " instead of "
                      << int(want[at]);
    }
}

TEST_P(Samfile, LoadsOrSaysWhy) {
    const SamfileCase& c = GetParam();
    switch (c.kind) {
        case Kind::Missing:
            break;
        case Kind::Directory:
            ASSERT_EQ(mkdir("samfile", 0755), 0);
            break;
        case Kind::Fifo:
            ASSERT_EQ(mkfifo("samfile", 0644), 0);
            break;
        case Kind::Sized:
        case Kind::Unreadable:
        case Kind::AsUser: {
            std::string bytes(c.size, '\0');
            for (size_t i = 0; i < c.size; ++i) bytes[i] = static_cast<char>(file_byte(i));
            test::write_file("samfile", bytes);
            break;
        }
    }
    if (c.kind == Kind::Unreadable || c.kind == Kind::AsUser) {
        if (c.kind == Kind::Unreadable) {
            ASSERT_EQ(chmod("samfile", 0), 0);
        }
        test::open_to_everyone(dir.path);
        // The load runs in a child without root's rights; it tells by its
        // result whether page 1 kept its bytes.
        const auto redirect = err_to_file();
        test::ChildRun r = test::run_unprivileged([&] {
            redirect();
            post_request(REQUEST_LOAD);
            frame_work();
            return page_table[1]->data[0] == UNTOUCHED && page_table[1]->data[1] == UNTOUCHED ? 0 : 1;
        });
        if (!r.dropped) GTEST_SKIP() << "could not run the load as an ordinary user";
        EXPECT_EQ(r.output, c.message);
        EXPECT_NE(child_err().find(expected_err(c.err)), std::string::npos) << child_err();
        EXPECT_EQ(r.result, c.kind == Kind::Unreadable ? 0 : 1) << r.output;
        return;
    }
    if (c.kind == Kind::Fifo) {
        // In a child, so that a load that waits for a writer fails the test
        // instead of hanging it.
        const auto redirect = err_to_file();
        test::ChildRun r = test::run_in_child(
            [&] {
                redirect();
                post_request(REQUEST_LOAD);
                frame_work();
                return page_table[1]->data[0] == UNTOUCHED ? 0 : 1;
            },
            false, 10);
        EXPECT_FALSE(r.timed_out) << "the load waited for someone to write to the pipe";
        EXPECT_EQ(r.output, c.message);
        EXPECT_NE(child_err().find(expected_err(c.err)), std::string::npos) << child_err();
        EXPECT_EQ(r.result, 0);
        return;
    }
    std::string err;
    EXPECT_EQ(load(err), c.message);
    EXPECT_NE(err.find(expected_err(c.err)), std::string::npos) << err;
    EXPECT_EQ(err.find('\n'), err.size() - 1) << "one line: " << err;
    EXPECT_FALSE(request_posted(REQUEST_LOAD));
    expect_ram(expected_ram(c.kind == Kind::Sized ? c.size : 0));
    // Loading goes straight into the pages: no line is marked for redrawing.
    for (int p = 0; p < RAM_PAGES; ++p)
        for (int k = 0; k < LINES_PER_PAGE; ++k) ASSERT_EQ(page_table[p]->dirty[k], 0) << p << ":" << k;
}

// A directory opens for reading on Linux, but nothing can be read from it:
// the user is told the file could not be loaded, and memory is left alone.
// So is a named pipe, which has no length to measure (and opening it must
// not wait for a writer). A file without read permission cannot be opened
// at all.
INSTANTIATE_TEST_SUITE_P(
    Files, Samfile,
    ::testing::Values(
        SamfileCase{"missing", Kind::Missing, 0, "Can't open file!\n",
                    "orvane: quick-load failed: cannot open samfile in DIR: No such file or directory\n"},
        SamfileCase{"empty", Kind::Sized, 0, "File loading error!\n",
                    "orvane: quick-load failed: samfile in DIR is empty; nothing was loaded\n"},
        SamfileCase{"directory", Kind::Directory, 0, "File loading error!\n",
                    "orvane: quick-load failed: samfile in DIR is no plain file; nothing was loaded\n"},
        SamfileCase{"unreadable", Kind::Unreadable, 100, "Can't open file!\n",
                    "orvane: quick-load failed: cannot open samfile in DIR: Permission denied\n"},
        SamfileCase{"named_pipe", Kind::Fifo, 0, "File loading error!\n", "samfile in DIR is no plain file"},
        SamfileCase{"readable_as_user", Kind::AsUser, 100, "", "orvane: quick-load: 100 bytes of samfile at 32768"},
        SamfileCase{"one_byte", Kind::Sized, 1, "", "orvane: quick-load: 1 byte of samfile at 32768 (CALL 32768)\n"},
        SamfileCase{"one_page", Kind::Sized, PAGE_SIZE, "", "quick-load: 16384 bytes"},
        SamfileCase{"one_page_and_a_byte", Kind::Sized, PAGE_SIZE + 1, "", "quick-load: 16385 bytes"},
        SamfileCase{"pages_1_to_31_and_a_byte", Kind::Sized, 31 * PAGE_SIZE + 1, "", "quick-load: 507905 bytes"},
        SamfileCase{"ten_megabytes_wrap_twenty_times", Kind::Sized, 10u << 20, "", "quick-load: 10485760 bytes"}),
    [](const auto& info) { return std::string(info.param.name); });

// A ROM image that is there but may not be read stops start-up as a missing
// one does, and the line on standard error names it and the reason.
struct UnreadableRomCase {
    const char* name;
    const char* unreadable;
};

class UnreadableRom : public ::testing::TestWithParam<UnreadableRomCase> {};

TEST_P(UnreadableRom, IsADiskReadErrorForAnOrdinaryUser) {
    test::TempDir dir;
    test::open_to_everyone(dir.path);
    for (const char* name : {"sam_rom0.rom", "sam_rom1.rom"}) test::write_file(dir.file(name), std::string(PAGE_SIZE, '\x3C'));
    if (GetParam().unreadable) {
        ASSERT_EQ(chmod(dir.file(GetParam().unreadable).c_str(), 0), 0);
    }
    ASSERT_EQ(alloc_pages(RAM_PAGES), 0);
    const std::string path = dir.path;
    test::ChildRun r = test::run_unprivileged([&] {
        const int error = load_roms(path.c_str());
        if (error != 0) std::fputs(rom_fault_message(path).c_str(), stdout);
        return error;
    });
    free_pages();
    if (!r.dropped) GTEST_SKIP() << "could not load the ROMs as an ordinary user";
    EXPECT_EQ(r.result, GetParam().unreadable ? 7 : 0) << r.output;
    if (GetParam().unreadable) {
        EXPECT_EQ(r.output, "cannot read the ROM file " + dir.file(GetParam().unreadable) + ": Permission denied");
    }
}

INSTANTIATE_TEST_SUITE_P(Files, UnreadableRom,
                         ::testing::Values(UnreadableRomCase{"both_readable", nullptr},
                                           UnreadableRomCase{"rom0", "sam_rom0.rom"},
                                           UnreadableRomCase{"rom1", "sam_rom1.rom"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace orvane
