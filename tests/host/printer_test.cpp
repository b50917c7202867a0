// The printer port stands in for the PC printer with a file named by
// the printer setting (default "printer.out"): opened on the first byte, each
// byte written at once, a failure told once and shown in the status.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "printer_fixture.h"

namespace orvane {
namespace {

using test::count_lines;
using test::READY;
using test::STATUS_MASK;
using Printer = test::PrinterTest;

std::string contents(const std::string& path) { return test::read_file(path); }

TEST_F(Printer, DefaultFileInCurrentDirectoryAppearsOnlyWhenSomethingIsPrinted) {
    settings.printer = Settings{}.printer;
    const auto cwd = std::filesystem::current_path();
    std::filesystem::current_path(dir.path);
    biosprint(PRINTER_INIT, 0, 0);
    EXPECT_EQ(biosprint(PRINTER_STATUS, 0, 0) & STATUS_MASK, READY);
    EXPECT_FALSE(std::filesystem::exists(dir.file("printer.out")));
    biosprint(PRINTER_WRITE, 'H', 0);
    biosprint(PRINTER_WRITE, 'i', 0);
    std::filesystem::current_path(cwd);
    EXPECT_EQ(contents(dir.file("printer.out")), "Hi");
}

TEST_F(Printer, AppendsToWhatIsThereAndEachByteIsOnDiskAtOnce) {
    const std::string path = dir.file("lpt");
    std::ofstream(path) << "old:";
    use(path);
    for (char c : std::string("AB")) {
        biosprint(PRINTER_WRITE, c, 0);
        // Read back through a separate open while the printer keeps its own.
        EXPECT_EQ(contents(path).back(), c);
    }
    EXPECT_EQ(contents(path), "old:AB");
    // A reset closes the file; the next byte opens it again and appends.
    biosprint(PRINTER_INIT, 0, 0);
    biosprint(PRINTER_WRITE, '\n', 0);
    EXPECT_EQ(contents(path), "old:AB\n");
}

TEST_F(Printer, CannotOpenIsToldOnceAndShownInStatus) {
    const std::string path = dir.file("missing/lpt");
    use(path);
    ::testing::internal::CaptureStderr();
    for (int i = 0; i < 5; ++i) biosprint(PRINTER_WRITE, 'x', 0);
    int status = biosprint(PRINTER_STATUS, 0, 0);
    std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(status & 0x08, 0) << "I/O error bit";
    EXPECT_NE(status & STATUS_MASK, READY);
    EXPECT_EQ(count_lines(err), 1u) << err;
    EXPECT_NE(err.find(path), std::string::npos) << err;
    EXPECT_NE(err.find("No such file or directory"), std::string::npos) << err;
}

TEST_F(Printer, FailedWriteIsToldOnceAndShownInStatus) {
    if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "/dev/full is not available";
    use("/dev/full");
    ::testing::internal::CaptureStderr();
    for (int i = 0; i < 5; ++i) biosprint(PRINTER_WRITE, 'x', 0);
    int status = biosprint(PRINTER_WRITE, 'x', 0);
    std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(status & 0x08, 0);
    EXPECT_EQ(count_lines(err), 1u) << err;
    EXPECT_NE(err.find("/dev/full"), std::string::npos) << err;
    EXPECT_NE(err.find("No space left on device"), std::string::npos) << err;
}

TEST_F(Printer, DestinationThatBecomesWritableIsTriedAgain) {
    const std::string path = dir.file("later/lpt");
    use(path);
    ::testing::internal::CaptureStderr();
    biosprint(PRINTER_WRITE, 'x', 0);
    std::filesystem::create_directory(dir.file("later"));
    // A program waiting for the printer polls the status; the printer comes
    // back on line by itself within a few seconds.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    int status = 0;
    while (((status = biosprint(PRINTER_STATUS, 0, 0)) & STATUS_MASK) != READY &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(status & STATUS_MASK, READY);
    biosprint(PRINTER_WRITE, 'y', 0);
    EXPECT_EQ(contents(path), "xy") << "the byte sent while off line waits and comes first";
    EXPECT_EQ(count_lines(err), 1u) << err;
}

TEST_F(Printer, ResetClearsAFailure) {
    use(dir.file("gone/lpt"));
    ::testing::internal::CaptureStderr();
    biosprint(PRINTER_WRITE, 'x', 0);
    ::testing::internal::GetCapturedStderr();
    ASSERT_NE(biosprint(PRINTER_STATUS, 0, 0) & 0x08, 0);
    use(dir.file("lpt"));
    EXPECT_EQ(biosprint(PRINTER_STATUS, 0, 0) & STATUS_MASK, READY);
    biosprint(PRINTER_WRITE, 'z', 0);
    EXPECT_EQ(contents(dir.file("lpt")), "z");
}

// Printed bytes keep their place among the program's own output.
TEST_F(Printer, StandardOutputAsDestination) {
    const std::string path = dir.file("stdout");
    std::fflush(stdout);
    int saved = dup(STDOUT_FILENO);
    std::FILE* f = std::fopen(path.c_str(), "w");
    ASSERT_NE(f, nullptr);
    dup2(fileno(f), STDOUT_FILENO);
    use("/dev/stdout");
    std::printf("before ");
    biosprint(PRINTER_WRITE, 'P', 0);
    std::printf(" after");
    std::fflush(stdout);
    biosprint(PRINTER_INIT, 0, 0);
    dup2(saved, STDOUT_FILENO);
    close(saved);
    std::fclose(f);
    EXPECT_EQ(contents(path), "before P after");
}

}  // namespace
}  // namespace orvane
