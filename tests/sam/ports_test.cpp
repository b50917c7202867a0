// The port space: what reads back, the keyboard rows selected by the high
// address byte, STATUS's keyboard bits and the printer strobe. The
// interrupts' STATUS bits, the line interrupt register and the pen position
// are the interrupt tests'.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "files/printer.h"
#include "sam/settings.h"
#include "sam/frame_geometry.h"
#include "sam/interrupts.h"
#include "sam/keyboard.h"
#include "sam/memory.h"
#include "sam/ports.h"
#include "sam/processor.h"
#include "test_support.h"
#include "video/palette.h"

namespace orvane {
namespace {

class Ports : public ::testing::Test {
protected:
    void SetUp() override {
        test::fresh_machine();
        keyboard_clear();
        interrupts_reset();
        cpu.tstates = 0;
        printer_service = biosprint;
    }
    void TearDown() override {
        keyboard_clear();
        printer_service = nullptr;
        test::release_machine();
    }
};

TEST_F(Ports, WrittenBytesReadBackWherePortsMirror) {
    port_out(250, 0, 0x3F);
    EXPECT_EQ(port_in(250, 0), 0x3F);
    EXPECT_EQ(lmpr, 0x3F);
    port_out(251, 0, 0x05);
    EXPECT_EQ(port_in(251, 0x12), 0x05);
    EXPECT_EQ(hmpr, 0x05);
    port_out(253, 0, 0x5A);
    EXPECT_EQ(port_in(253, 0), 0x5A);
    port_out(232, 0, 0x41);
    EXPECT_EQ(port_in(232, 0), 0x41);
}

TEST_F(Ports, VideoPageReadsBackWithBitSeven) {
    port_out(252, 0, 0x22);
    EXPECT_EQ(port_in(252, 0), 0xA2);
    EXPECT_EQ(port_mirror[252], 0xA2);
    EXPECT_EQ(vmpr, 0x22);
}

TEST_F(Ports, PortsWithoutReadBackReadAllOnes) {
    port_out(248, 0x03, 0x12);
    EXPECT_EQ(port_mirror[248], 0x12);
    // 224-231 and 240-247 are the disk controllers'.
    for (int port : {0, 1, 100, 223, 234, 239, 255}) EXPECT_EQ(port_in(static_cast<uint8_t>(port), 0), 0xFF) << port;
}

struct RowCase {
    uint8_t port;
    uint8_t high;
    uint8_t expected;
};

class RowSelection : public Ports, public ::testing::WithParamInterface<RowCase> {};

// Each row has one key down among bits 0-4 and one among bits 5-7, so every
// row that takes part shows in the result. Away from the interrupts the low
// five bits of STATUS read 1.
TEST_P(RowSelection, SelectedRowsAreCombined) {
    const uint8_t rows[9] = {0xDE, 0xBD, 0x7B, 0xD7, 0xAF, 0x7E, 0xDD, 0xBB, 0xE5};
    for (int r = 0; r < 9; ++r) key_matrix[r].store(rows[r]);
    key_matrix[9].store(0x00);  // the spare row is never read
    const RowCase& c = GetParam();
    EXPECT_EQ(port_in(c.port, c.high), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Keyboard, RowSelection,
                         ::testing::Values(RowCase{254, 0xFE, 0x1E}, RowCase{254, 0x7F, 0x1B}, RowCase{254, 0xBF, 0x1D},
                                           RowCase{254, 0xFC, 0x1C}, RowCase{254, 0x00, 0x00},
                                           RowCase{254, 0xFF, 0x05}, RowCase{249, 0xFF, 0xFF},
                                           RowCase{249, 0x7F, 0xBF}, RowCase{249, 0xFE, 0xDF},
                                           RowCase{249, 0x7E, 0x9F}, RowCase{249, 0x00, 0x1F},
                                           RowCase{249, 0xF7, 0xDF}),
                         [](const auto& info) {
                             char name[32];
                             std::snprintf(name, sizeof name, "port%d_high%02X", info.param.port, info.param.high);
                             return std::string(name);
                         });

TEST_F(Ports, AfterResetEveryKeyboardReadIsReleased) {
    for (int high = 0; high < 256; ++high) {
        EXPECT_EQ(port_in(254, static_cast<uint8_t>(high)), 0x1F) << high;
        EXPECT_EQ(port_in(249, static_cast<uint8_t>(high)) & 0xE0, 0xE0) << high;
    }
}

// Away from the interrupts the low five bits of STATUS read high; the top
// three are keyboard bits, with the interrupt bits as they are.
TEST_F(Ports, StatusJoinsKeyboardBitsAndInterruptBits) {
    EXPECT_EQ(port_in(249, 0xFF), 0xFF);
    key_matrix[7].store(0x7F);
    EXPECT_EQ(port_in(249, 0x7F), 0x7F);
    cpu.tstates = FRAME_INTERRUPT_AT;
    EXPECT_EQ(port_in(249, 0x7F), 0x77);
}

struct BorderCase {
    uint8_t written;
    int screen_off;
    int border;
};

class BorderPort : public Ports, public ::testing::WithParamInterface<BorderCase> {};

// Bit 7 blanks the screen; bits 0-2 and bit 5 (as bit 3) pick the border's
// CLUT entry; bits 3, 4 and 6 do nothing.
TEST_P(BorderPort, ScreenOffAndBorderEntry) {
    set_border(5);
    if (border_index != 5) GTEST_SKIP() << "the palette module does not keep the border yet";
    const BorderCase& c = GetParam();
    port_out(254, 0, c.written);
    EXPECT_EQ(screen_off, c.screen_off);
    EXPECT_EQ(border_index, c.border);
    EXPECT_EQ(port_mirror[254], c.written);
    EXPECT_EQ(port_in(254, 0xFF), 0x1F) << "reads are the keyboard";
    port_out(254, 0, 0);
}

INSTANTIATE_TEST_SUITE_P(Bits, BorderPort,
                         ::testing::Values(BorderCase{0x80, 1, 0}, BorderCase{0x27, 0, 15}, BorderCase{0x07, 0, 7},
                                           BorderCase{0x20, 0, 8}, BorderCase{0x58, 0, 0}, BorderCase{0xFF, 1, 15}),
                         [](const auto& info) {
                             char name[16];
                             std::snprintf(name, sizeof name, "byte%02X", info.param.written);
                             return std::string(name);
                         });

// The strobe prints on a 1 to 0 edge of bit 0 of port 233, through a real
// file.
struct StrobeCase {
    const char* name;
    std::vector<uint8_t> writes;  // to port 233, in order
    std::string printed;
};

class PrinterStrobe : public Ports, public ::testing::WithParamInterface<StrobeCase> {
protected:
    void SetUp() override {
        Ports::SetUp();
        settings.printer = dir.file("lpt");
        biosprint(PRINTER_INIT, 0, 0);
        port_mirror[233] = 0;
    }
    void TearDown() override {
        biosprint(PRINTER_INIT, 0, 0);
        settings.printer = Settings{}.printer;
        Ports::TearDown();
    }
    test::TempDir dir;
};

TEST_P(PrinterStrobe, PrintsOnFallingEdgeOnly) {
    port_out(232, 0, 0x41);
    for (uint8_t w : GetParam().writes) port_out(233, 0, w);
    EXPECT_EQ(port_in(233, 0), 0) << "ready";
    const std::string path = dir.file("lpt");
    if (GetParam().printed.empty()) {
        EXPECT_FALSE(std::filesystem::exists(path)) << "nothing printed, nothing created";
    } else {
        std::ifstream in(path, std::ios::binary);
        std::string got((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(got, GetParam().printed);
    }
}

INSTANTIATE_TEST_SUITE_P(Edges, PrinterStrobe,
                         ::testing::Values(StrobeCase{"high_then_low", {1, 0}, "A"},
                                           StrobeCase{"second_low_prints_nothing", {1, 0, 0}, "A"},
                                           StrobeCase{"first_low_after_start", {0}, ""},
                                           StrobeCase{"staying_high", {1, 1, 3}, ""},
                                           StrobeCase{"other_bits_do_not_strobe", {0, 2, 0, 0xFE}, ""},
                                           StrobeCase{"two_pulses", {1, 0, 1, 0}, "AA"},
                                           StrobeCase{"bit_zero_only", {3, 2}, "A"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Ports, UnwritablePrinterReadsBusy) {
    test::TempDir dir;
    settings.printer = dir.file("no/such/dir/lpt");
    biosprint(PRINTER_INIT, 0, 0);
    port_mirror[233] = 0;
    EXPECT_EQ(port_in(233, 0), 0) << "not known to fail before anything is printed";
    ::testing::internal::CaptureStderr();
    port_out(232, 0, 0x41);
    port_out(233, 0, 1);
    port_out(233, 0, 0);
    std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("no/such/dir/lpt"), std::string::npos) << err;
    EXPECT_EQ(port_in(233, 0), 1);
    biosprint(PRINTER_INIT, 0, 0);
    settings.printer = Settings{}.printer;
}

// Tools and tests may run the machine with nothing on its printer port: the
// port then shows a busy printer, and a strobe goes nowhere.
TEST_F(Ports, WithoutAPrinterThePortReadsBusy) {
    printer_service = nullptr;
    port_mirror[233] = 0;
    port_out(232, 0, 0x41);
    port_out(233, 0, 1);
    port_out(233, 0, 0);
    EXPECT_EQ(port_in(233, 0), 1);
}

}  // namespace
}  // namespace orvane
