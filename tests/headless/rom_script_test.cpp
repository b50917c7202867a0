// The machine's own ROM run headless on scripts: it boots to the copyright
// screen, a key takes it to BASIC, typed lines (PC punctuation included) are
// entered and run, LPRINT reaches the printer, BEEP the recording, a
// quick-loaded program is called, the reset and the NMI do what they do on
// the machine, and a disk boots and is written to. Emulated time makes every
// wait exact: the frames a step takes are the same on every run.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "boot_disk.h"
#include "headless_session.h"
#include "machine_screen.h"
#include "polling.h"
#include "sound/sound.h"
#include "sound_measure.h"
#include "video/palette.h"
#include "video/pixels.h"
#include "wav_read.h"
#include "window_session.h"

namespace orvane::test {
namespace {

// The ROM shows its copyright screen, its colours run through, within 150
// frames; a key then takes it to BASIC.
const std::string BOOT = "wait 150\n";
const std::string BASIC = BOOT + "type  \nwait 10\n";

// A line of the display that holds exactly this text, the flashing cursor
// and any blank cells around it left out.
bool line_is(const Picture& p, const std::string& wanted) {
    for (const TextLine& l : read_text(p)) {
        const std::size_t first = l.text.find_first_not_of(" \x1A");
        const std::size_t last = l.text.find_last_not_of(" \x1A");
        if (first != std::string::npos && l.text.substr(first, last - first + 1) == wanted) return true;
    }
    return false;
}

class RomScript : public ::testing::Test {
protected:
    void SetUp() override {
        if (!machine_rom_at_hand()) GTEST_SKIP() << "the machine's ROM is not at " << machine_rom_dir();
        ASSERT_EQ(m.why_not, "");
    }
    // Runs the script; true when it ended with status 0.
    bool run(const std::string& script, const std::vector<std::string>& arguments = {},
             const std::vector<std::string>& environment = {}) {
        const Exit e = m.run(script, arguments, environment);
        last_report = m.report(e);
        return e.with_status(0);
    }
    std::string text_of(const std::string& shot) { return describe(read_text(m.shot(shot))); }
    HeadlessSession m{machine_rom_dir()};
    std::string last_report;
};

TEST_F(RomScript, BootShowsOnlyTheCopyrightLinesAtTheFootOfTheScreen) {
    ASSERT_TRUE(run(BOOT + "shot boot.png\n")) << last_report;
    const Picture p = m.shot("boot.png");
    EXPECT_TRUE(copyright_screen(p));
    expect_only_copyright_lines(read_text(p));
}

// PALETTE i,c LINE l changes entry i from the display line that l names
// down. BASIC counts l up from its graphics origin, two character heights
// above the foot of the screen (18 lines with the 9-line characters of its
// start-up), so l is display line 173 - l, and 172 to -18 are the lines it
// takes (line 0 is refused). The ROM's handler, started by a line interrupt
// two lines up, waits for the beam to leave the display of the line above
// and writes the entry in its border, so the change shows from the line
// named, border and all. Three at once: the first and the last lines it
// takes and one between. Entry 0 is BASIC's paper and border, black again
// from the top of every frame.
TEST_F(RomScript, PaletteLineChangesTheEntryFromItsLine) {
    const struct {
        int line;
        uint8_t colour;
    } splits[] = {{172, 0x22}, {100, 0x44}, {-18, 0x7F}};
    std::string script = BASIC;
    for (const auto& s : splits)
        script += "type PALETTE 0," + std::to_string(s.colour) + " LINE " + std::to_string(s.line) + "\\n\nwait 10\n";
    ASSERT_TRUE(run(script + "wait 5\nshot palette.png\n")) << last_report;
    const Picture p = m.shot("palette.png");
    ASSERT_TRUE(has_line(p, "0 OK, 0:1")) << text_of("palette.png");
    // Left border, the display's last column (no text reaches it), right
    // border.
    constexpr int COLUMNS[] = {0, WINDOW_X + DISPLAY_W - 1, PC_SCREEN_W - 1};
    for (int y = 0; y < DISPLAY_H; ++y) {
        uint8_t colour = 0;
        for (const auto& s : splits)
            if (y >= 173 - s.line) colour = s.colour;
        const uint32_t c = sam_rgb(colour);
        const Rgb want{red_of(c), green_of(c), blue_of(c)};
        for (int x : COLUMNS)
            ASSERT_TRUE(pc_pixel(p, x, WINDOW_Y + y) == want)
                << "display line " << y << ", x " << x << ": " << to_string(pc_pixel(p, x, WINDOW_Y + y)) << ", not "
                << to_string(want);
    }
}

TEST_F(RomScript, TypedProgramRunsAndShowsItsResult) {
    ASSERT_TRUE(run(BASIC + "type 10 PRINT 6*7\\n\nwait 10\ntype RUN\\n\nwait 25\nshot run.png\n")) << last_report;
    const Picture p = m.shot("run.png");
    EXPECT_TRUE(line_is(p, "42") && has_line(p, "0 OK, 10:1")) << text_of("run.png");
}

TEST_F(RomScript, ShiftedPcPunctuationGivesQuotesColonAndSemicolon) {
    // Shift+' is the double quote, ; the semicolon, Shift+; the colon.
    ASSERT_TRUE(run(BASIC + "type PRINT \"A\";\"B\": PRINT \"C\"\\n\nwait 25\nshot print.png\n")) << last_report;
    const Picture p = m.shot("print.png");
    EXPECT_TRUE(line_is(p, "AB") && line_is(p, "C")) << text_of("print.png");
}

TEST_F(RomScript, LprintSendsTheTextAndTheRomsLineEndToThePrinter) {
    ASSERT_TRUE(run(BASIC + "type LPRINT \"HELLO\"\\n\nwait 25\nexpect-printer HELLO\\n\nshot ok.png\n"))
        << last_report;
    EXPECT_TRUE(has_line(m.shot("ok.png"), "0 OK, 0:1")) << text_of("ok.png");
    EXPECT_EQ(m.file("printer.out"), "HELLO\r\n");
}

TEST_F(RomScript, QuickLoadedCodeRunsWhenBasicCallsPageOneOffsetZero) {
    // LD A,2; OUT (254),A; RET: the border takes CLUT entry 2 (BASIC's
    // colour 0x20, red at half strength) until the ROM's next key click.
    ASSERT_TRUE(write_file(m.dir.file("border.bin"), "\x3E\x02\xD3\xFE\xC9"));
    // BASIC's addresses count RAM from page 0 at 16384, so page 1 offset 0
    // is 32768; for the call the ROM pages it into section C (HMPR 1).
    ASSERT_TRUE(run(BASIC + "shot before.png\nload border.bin\ntype CALL 32768\\n\nwait 25\nshot call.png\n"))
        << last_report;
    EXPECT_TRUE(border_is(m.shot("before.png"), 0, 0, 0));
    const Picture p = m.shot("call.png");
    EXPECT_TRUE(border_is(p, 32, 0, 0) && has_line(p, "0 OK, 0:1")) << text_of("call.png");
}

TEST_F(RomScript, ResetReturnsToTheCopyrightScreenWithNoProgram) {
    ASSERT_TRUE(run(BASIC + "type 10 PRINT 6*7\\n\nwait 10\nshot entered.png\nreset\n" + BOOT +
                    "shot reset.png\ntype  \nwait 10\ntype LIST\\n\nwait 25\nshot list.png\n"))
        << last_report;
    // An entered line is listed at the top of the screen.
    bool listed = false;
    for (const TextLine& l : read_text(m.shot("entered.png")))
        listed |= l.y < 9 && l.text.find("10") != std::string::npos && l.text.find("PRINT 6*7") != std::string::npos;
    EXPECT_TRUE(listed) << text_of("entered.png");
    EXPECT_TRUE(copyright_screen(m.shot("reset.png")));
    // The machine starts afresh: BASIC has no program to list.
    const Picture list = m.shot("list.png");
    EXPECT_TRUE(has_line(list, "0 OK, 0:1")) << text_of("list.png");
    EXPECT_FALSE(has_line(list, "PRINT 6*7")) << text_of("list.png");
}

TEST_F(RomScript, NmiBreaksIntoTheRunningProgram) {
    ASSERT_TRUE(run(BASIC + "type 10 GOTO 10\\n\nwait 10\ntype RUN\\n\nwait 25\nshot running.png\nnmi\nwait 25\n"
                            "shot nmi.png\n"))
        << last_report;
    // RUN clears the screen before the loop starts.
    EXPECT_TRUE(read_text(m.shot("running.png")).empty()) << text_of("running.png");
    // The ROM's NMI routine, through its vector, stops the program as BREAK
    // does, with its own report; the statement number is where the
    // interpreter was in line 10 (0 between statements, 1 inside GOTO).
    EXPECT_TRUE(has_line(m.shot("nmi.png"), "15 BREAK into program, 10:")) << text_of("nmi.png");
}

// A steady tone in a recording: where it starts, how long it lasts and its
// pitch.
struct Tone {
    double start, seconds, hz;
};

// The channel less its mean over the 20 ms around each sample. The output's
// high-pass moves a square wave's level for the first tens of milliseconds
// of a tone, so that the recording's overall mean can lie on its low half
// and make the first cycles' crossings ragged; the level about each sample
// follows the wave.
Channel without_drift(const Channel& c) {
    const size_t half = static_cast<size_t>(SOUND_RATE / 100);
    std::vector<double> sums(c.samples.size() + 1, 0.0);
    for (size_t i = 0; i < c.samples.size(); ++i) sums[i + 1] = sums[i] + c.samples[i];
    Channel out;
    for (size_t i = 0; i < c.samples.size(); ++i) {
        const size_t from = i > half ? i - half : 0, to = std::min(c.samples.size(), i + half + 1);
        out.samples.push_back(c.samples[i] - (sums[to] - sums[from]) / static_cast<double>(to - from));
    }
    return out;
}

// The runs of rising crossings that follow each other at a steady spacing
// (within 2 % of the run's mean) for at least 20 cycles: the beeper's
// tones, without the key clicks around them.
std::vector<Tone> tones_in(const Channel& c) {
    const std::vector<double> at = rising_crossings(without_drift(c));
    std::vector<Tone> tones;
    size_t first = 0;
    for (size_t i = 1; i <= at.size(); ++i) {
        const size_t n = i - first;
        const double mean = n > 1 ? (at[i - 1] - at[first]) / static_cast<double>(n - 1) : 0;
        const bool goes_on = i < at.size() && (n < 2 || std::fabs(at[i] - at[i - 1] - mean) < 0.02 * mean);
        if (goes_on) continue;
        if (n >= 20) tones.push_back({at[first] / SOUND_RATE, (at[i - 1] - at[first] + mean) / SOUND_RATE,
                                      SOUND_RATE / mean});
        // The crossing the run ended on may be the first of the next one.
        first = i - 1;
    }
    return tones;
}

// BEEP d,p plays p semitones above middle C (55 Hz times 2 to the (p + 27)
// / 12) for d seconds, on the beeper, timed by the ROM's loop in
// T-states: the recording holds each tone at its pitch for its length.
TEST_F(RomScript, BeepsPitchAndLengthAreInTheRecording) {
    struct Beep {
        double seconds;
        int semitones;
    } beeps[] = {{0.3, 0}, {0.4, 19}};
    const std::string wav = m.dir.file("basic.wav");
    ASSERT_TRUE(run(BASIC + "type BEEP 0.3,0: BEEP 0.4,19\\n\nwait 60\nshot beep.png\n", {}, {"ORVANE_WAV=" + wav}))
        << last_report;
    EXPECT_TRUE(has_line(m.shot("beep.png"), "0 OK, 0:2")) << text_of("beep.png");
    const WavFile w = read_wav(wav);
    ASSERT_TRUE(w.ok) << w.error;
    const std::vector<Tone> tones = tones_in(from_interleaved(w.samples).left);
    ASSERT_EQ(tones.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        const double hz = 55 * std::pow(2.0, (beeps[i].semitones + 27) / 12.0);
        EXPECT_NEAR(tones[i].hz, hz, hz * 0.005) << "BEEP " << i + 1;
        // The loop makes d * f cycles, rounded, each ended by its pulse of
        // the speaker off; the first pulse meets it off already, so from the
        // first rising edge the tone lasts one cycle fewer.
        const double cycles = std::round(beeps[i].seconds * hz) - 1;
        EXPECT_NEAR(tones[i].seconds * tones[i].hz, cycles, 0.5) << "BEEP " << i + 1;
    }
    // The second follows once BASIC has worked out its pitch and length.
    const double gap = tones[1].start - (tones[0].start + tones[0].seconds);
    EXPECT_GT(gap, 0);
    EXPECT_LT(gap, 0.05);
}

// BOOT with the project's boot disk in drive 1 starts its code, which reads
// a sector of another track and side through the ports, prints it and
// writes a sector back: in the image file after the run, nothing else
// changed.
TEST_F(RomScript, BootRunsTheDisksCodeWhichReadsAnotherTrackAndSidePrintsAndWrites) {
    const std::string image = m.dir.file("boot.mgt");
    std::string disk;
    const std::string pattern = make_disk(ORVANE_BOOT_DISK, image, disk);
    ASSERT_EQ(disk.size(), 819200u) << ORVANE_BOOT_DISK;
    ASSERT_TRUE(run(BASIC + "type BOOT\\n\nwait 150\nshot ok.png\n", {image})) << last_report;
    // The sector's bytes, then the read's and the write's error bits.
    EXPECT_TRUE(m.file("printer.out") == pattern + std::string(2, '\0'));
    // The code made itself the DOS, whose hook says no error.
    EXPECT_TRUE(has_line(m.shot("ok.png"), "0 OK, 0:1")) << text_of("ok.png");
    EXPECT_EQ(m.err, "");
    const std::string after = m.file("boot.mgt");
    ASSERT_EQ(after.size(), 819200u);
    EXPECT_TRUE(after.substr(mgt_offset(6, 0, 2), SECTOR) == xored(pattern));
    std::string rest = after;
    rest.replace(mgt_offset(6, 0, 2), SECTOR, disk.substr(mgt_offset(6, 0, 2), SECTOR));
    EXPECT_TRUE(rest == disk);
}

// What the machine writes reaches the file a second of emulated time after
// the last write, while the machine runs: a run killed then, with no exit
// hooks, has saved it.
TEST_F(RomScript, WrittenDiskIsSavedWhileTheMachineRuns) {
    const std::string image = m.dir.file("boot.mgt");
    std::string disk;
    const std::string pattern = make_disk(ORVANE_BOOT_DISK, image, disk);
    ASSERT_TRUE(write_file(m.dir.file("script.txt"), BASIC + "type BOOT\\n\nwait 50000000\n"));
    Child program;
    ChildSetup setup;
    setup.directory = m.dir.path;
    setup.environment = {"DISPLAY", "ORVANE_PRINTER=" + m.printer_file(), "ORVANE_WAV"};
    ASSERT_TRUE(program.start(emulator_program(), {"--headless", "--script", "script.txt", image}, setup))
        << program.why_not();
    std::string saved;
    EXPECT_TRUE(wait_for_file(image, saved, [&](const std::string& bytes) {
        return bytes.size() == disk.size() && bytes.substr(mgt_offset(6, 0, 2), SECTOR) == xored(pattern);
    })) << "the image file is saved while the machine runs";
    program.send(SIGKILL);
    EXPECT_TRUE(program.wait_exit(DEADLINE).ended);
}

// A disk put in by the script boots; taken out, it is saved first and the
// drive is empty.
TEST_F(RomScript, InsertedDiskBootsAndEjectSavesItAndEmptiesTheDrive) {
    const std::string image = m.dir.file("boot.mgt");
    std::string disk;
    const std::string pattern = make_disk(ORVANE_BOOT_DISK, image, disk);
    ASSERT_TRUE(run(BASIC + "insert 1 boot.mgt\ntype BOOT\\n\nwait 150\nshot ok.png\neject 1\nwait 2\n"
                            "type BOOT 1\\n\nwait 100\nshot ejected.png\n"))
        << last_report;
    EXPECT_TRUE(m.file("printer.out") == pattern + std::string(2, '\0'));
    EXPECT_TRUE(has_line(m.shot("ok.png"), "0 OK, 0:1")) << text_of("ok.png");
    EXPECT_TRUE(has_line(m.shot("ejected.png"), "55 Missing disk")) << text_of("ejected.png");
    EXPECT_TRUE(m.file("boot.mgt").substr(mgt_offset(6, 0, 2), SECTOR) == xored(pattern));
}

TEST_F(RomScript, UnreadableDiskIsNamedAndTheDriveStaysEmpty) {
    ASSERT_TRUE(run(BASIC + "type BOOT\\n\nwait 100\nshot missing.png\n", {"nosuch.mgt"})) << last_report;
    EXPECT_EQ(m.err, "orvane: disk 1: nosuch.mgt: No such file or directory\n");
    EXPECT_TRUE(has_line(m.shot("missing.png"), "55 Missing disk")) << text_of("missing.png");
}

}  // namespace
}  // namespace orvane::test
