// The machine's own ROM on the emulator as a user meets it: it boots to the
// copyright screen, a key takes it to BASIC, lines typed on the PC keyboard
// are entered and run, LPRINT reaches the printer file, BEEP reaches the
// recording, a quick-loaded program can be called, and the function keys
// reset, interrupt and quit.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "machine_screen.h"
#include "polling.h"
#include "sound/sound.h"
#include "sound_measure.h"
#include "wav_read.h"
#include "window_session.h"

namespace orvane::test {
namespace {

// A line of the display that holds exactly this text, the flashing cursor
// and any blank cells around it left out.
bool line_is(const Picture& p, const std::string& wanted) {
    for (const TextLine& l : read_text(p)) {
        std::size_t first = l.text.find_first_not_of(" \x1A");
        std::size_t last = l.text.find_last_not_of(" \x1A");
        if (first != std::string::npos && l.text.substr(first, last - first + 1) == wanted) return true;
    }
    return false;
}

bool black_border(const Picture& p) { return border_is(p, 0, 0, 0); }
// BASIC's CLUT entry 2 holds colour 0x20, red at half strength.
bool red_border(const Picture& p) { return border_is(p, 32, 0, 0); }

class RomSession : public ::testing::Test {
protected:
    void SetUp() override {
        if (!machine_rom_at_hand()) GTEST_SKIP() << "the machine's ROM is not at " << machine_rom_dir();
        if (!m.available) GTEST_SKIP() << m.why_not;
        ASSERT_TRUE(m.start(environment)) << "the emulator's window appears\n" << m.why_not << report(m, name("start"));
        ASSERT_TRUE(m.wait_for(copyright_screen)) << "boot screen\n" << report(m, name("boot"));
    }

    static std::string name(const std::string& step) {
        return std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "-" + step;
    }

    // From the copyright screen a key clears the screen for BASIC.
    void enter_basic() {
        m.press("space");
        ASSERT_TRUE(m.wait_for([](const Picture& p) { return !copyright_lines(p); }))
            << "a key leaves the copyright screen\n"
            << report(m, name("basic"));
    }

    // A line typed as a person types it: once it shows in the editing line
    // it is entered.
    void enter(const std::string& line) {
        m.type(line);
        ASSERT_TRUE(wait_for_text(m, line)) << "typed: " << line << "\n" << report(m, name("typing"));
        m.press("Return");
    }

    WindowSession m{machine_rom_dir()};
    // Settings for the emulator beyond the session's own.
    std::vector<std::string> environment;
};

TEST_F(RomSession, BootShowsOnlyTheCopyrightLinesAtTheFootOfTheScreen) {
    // The two lines sit in the last two character rows, nine pixels apart,
    // on an otherwise empty screen; the border is black (the set-up waits
    // for that).
    const std::vector<TextLine> lines = read_text(m.last);
    ASSERT_EQ(lines.size(), 2u) << describe(lines);
    EXPECT_EQ(lines[0].y, 174);
    EXPECT_EQ(lines[0].text, "   MILES GORDON TECHNOLOGY plc");
    EXPECT_EQ(lines[1].y, 183);
    EXPECT_NE(lines[1].text.find("1990  SAM Coup"), std::string::npos) << lines[1].text;
    EXPECT_NE(lines[1].text.find("512K"), std::string::npos) << lines[1].text;
}

TEST_F(RomSession, TypedProgramRunsAndShowsItsResult) {
    enter_basic();
    enter("10 PRINT 6*7");
    enter("RUN");
    EXPECT_TRUE(m.wait_for([](const Picture& p) { return line_is(p, "42") && has_line(p, "0 OK, 10:1"); }))
        << report(m, name("run"));
}

TEST_F(RomSession, ShiftedPcPunctuationGivesQuotesColonAndSemicolon) {
    enter_basic();
    // Shift+' is the double quote, ; the semicolon, Shift+; the colon.
    enter("PRINT \"A\";\"B\": PRINT \"C\"");
    EXPECT_TRUE(m.wait_for([](const Picture& p) { return line_is(p, "AB") && line_is(p, "C"); }))
        << report(m, name("print"));
}

TEST_F(RomSession, LprintSendsTheTextAndTheRomsLineEndToThePrinterFile) {
    enter_basic();
    enter("LPRINT \"HELLO\"");
    ASSERT_TRUE(wait_for_text(m, "0 OK, 0:1")) << report(m, name("lprint"));
    std::string printed;
    EXPECT_TRUE(wait_for_file(m.printer_file(), printed, [](const std::string& text) { return text == "HELLO\r\n"; }))
        << "printed: \"" << printed << "\"";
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

class RomRecording : public RomSession {
protected:
    RomRecording() { environment = {"ORVANE_SOUND=off", "ORVANE_WAV=" + wav()}; }
    std::string wav() const { return m.dir.file("basic.wav"); }
};

// BEEP d,p plays p semitones above middle C (55 Hz times 2 to the (p + 27)
// / 12) for d seconds, on the beeper, timed by the ROM's loop in
// T-states: the recording holds each tone at its pitch for its length.
TEST_F(RomRecording, BeepsPitchAndLengthAreInTheRecording) {
    struct Beep {
        double seconds;
        int semitones;
    } beeps[] = {{0.3, 0}, {0.4, 19}};
    enter_basic();
    enter("BEEP 0.3,0: BEEP 0.4,19");
    ASSERT_TRUE(wait_for_text(m, "0 OK, 0:2")) << report(m, name("beep"));
    std::vector<Tone> tones;
    EXPECT_TRUE(poll_until([&] {
        const WavFile w = read_wav(wav());
        tones = w.ok ? tones_in(from_interleaved(w.samples).left) : std::vector<Tone>{};
        return tones.size() >= 2;
    })) << "tones found: " << tones.size();
    ASSERT_EQ(tones.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        const double hz = 55 * std::pow(2.0, (beeps[i].semitones + 27) / 12.0);
        EXPECT_NEAR(tones[i].hz, hz, hz * 0.005) << "BEEP " << i + 1;
        // The loop makes d * f cycles, rounded, each ended by its pulse
        // of the speaker off; the first pulse meets it off already, so
        // from the first rising edge the tone lasts one cycle fewer.
        const double cycles = std::round(beeps[i].seconds * hz) - 1;
        EXPECT_NEAR(tones[i].seconds * tones[i].hz, cycles, 0.5) << "BEEP " << i + 1;
    }
    // The second follows once BASIC has worked out its pitch and length.
    const double gap = tones[1].start - (tones[0].start + tones[0].seconds);
    EXPECT_GT(gap, 0);
    EXPECT_LT(gap, 0.05);
}

TEST_F(RomSession, QuickLoadedCodeRunsWhenBasicCallsPageOneOffsetZero) {
    // LD A,2; OUT (254),A; RET: the border takes CLUT entry 2 until the
    // ROM's next key click sets it back.
    {
        std::ofstream code(m.dir.file("samfile"), std::ios::binary);
        code << "\x3E\x02\xD3\xFE\xC9";
    }
    enter_basic();
    ASSERT_TRUE(m.wait_for(black_border)) << report(m, name("border"));
    m.press("F1");
    // BASIC's addresses count RAM from page 0 at 16384, so page 1 offset 0
    // is 32768; for the call the ROM pages it into section C (HMPR 1).
    enter("CALL 32768");
    EXPECT_TRUE(m.wait_for([](const Picture& p) { return red_border(p) && has_line(p, "0 OK, 0:1"); }))
        << report(m, name("call"));
}

TEST_F(RomSession, ResetKeyReturnsToTheCopyrightScreen) {
    enter_basic();
    enter("10 PRINT 6*7");
    // An entered line is listed at the top of the screen.
    ASSERT_TRUE(m.wait_for([](const Picture& p) {
        for (const TextLine& l : read_text(p))
            if (l.y < 9 && l.text.find("10") != std::string::npos && l.text.find("PRINT 6*7") != std::string::npos)
                return true;
        return false;
    })) << report(m, name("entered"));
    m.press("F11");
    ASSERT_TRUE(m.wait_for(copyright_screen)) << report(m, name("reset"));
    // The machine starts afresh: BASIC has no program to list.
    enter_basic();
    enter("LIST");
    EXPECT_TRUE(wait_for_text(m, "0 OK, 0:1")) << report(m, name("list"));
    EXPECT_FALSE(has_line(m.last, "PRINT 6*7")) << report(m, name("list"));
}

TEST_F(RomSession, NmiKeyBreaksIntoTheRunningProgram) {
    enter_basic();
    enter("10 GOTO 10");
    enter("RUN");
    // RUN clears the screen before the loop starts.
    ASSERT_TRUE(m.wait_for([](const Picture& p) { return read_text(p).empty(); })) << report(m, name("running"));
    m.press("F12");
    // The ROM's NMI routine, through its vector, stops the program as
    // BREAK does, with its own report; the statement number is where the
    // interpreter was in line 10 (0 between statements, 1 inside GOTO).
    EXPECT_TRUE(wait_for_text(m, "15 BREAK into program, 10:")) << report(m, name("nmi"));
}

TEST_F(RomSession, QuitKeyEndsWithStatusZeroAndTheBanner) {
    m.press("F10");
    EXPECT_EQ(m.wait_exit(), 0) << m.out() << m.err();
    EXPECT_NE(m.out().find(" Orvane v0.00"), std::string::npos) << m.out();
    EXPECT_EQ(m.out().find("Error no."), std::string::npos) << m.out();
}

}  // namespace
}  // namespace orvane::test
