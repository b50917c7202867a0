// The headless program on scripts, with real files: on the project's test
// card it shows the card in its shots, lights the keys pressed, prints, goes
// to mode 3 and back, and resets; expectations fail with the script's line
// and status 1; a script that does not parse is listed whole and never run;
// the same script gives the same bytes on every run.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "headless_session.h"
#include "polling.h"
#include "test_card.h"
#include "wav_read.h"
#include "window_session.h"

namespace orvane::test {
namespace {

class Headless : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(card.why_not, "") << "the test card is built with the program"; }
    HeadlessSession card{project_firmware_dir()};
};

// The firmware has drawn the card by its 21st frame.
#define CARD_DRAWN "wait 25\n"
constexpr int FAILED = 1;
constexpr int BAD_SCRIPT = 2;

TEST_F(Headless, ShotsShowTheCardAsTheWindowDoesAtScaleOne) {
    const Exit e = card.run(CARD_DRAWN "shot card.png\n");
    ASSERT_TRUE(e.with_status(0)) << card.report(e);
    const Picture p = card.shot("card.png");
    ASSERT_EQ(p.width, 320);
    ASSERT_EQ(p.height, 200);
    std::string why;
    EXPECT_TRUE(card_shown(p, 1, &why)) << why;
    EXPECT_TRUE(keys_shown(p, 1, {}));
    EXPECT_EQ(card.err, "");
}

// Keys by the machine's names go straight to the matrix and stay down until
// released; the firmware shows them in its key map a frame later.
TEST_F(Headless, PressedKeysStayDownUntilReleased) {
    const Exit e = card.run(
        CARD_DRAWN "press SHIFT\npress up\nwait 2\nshot down.png\nrelease SHIFT\nwait 2\nshot up.png\n"
        "release UP\nwait 2\nshot none.png\n");
    ASSERT_TRUE(e.with_status(0)) << card.report(e);
    EXPECT_TRUE(keys_shown(card.shot("down.png"), 1, {{0, 0}, {8, 1}}));
    EXPECT_TRUE(keys_shown(card.shot("up.png"), 1, {{8, 1}}));
    EXPECT_TRUE(keys_shown(card.shot("none.png"), 1, {}));
}

// type holds each key 3 frames and lets it go for 3, so each P is one line.
TEST_F(Headless, TypedKeysPrintALineEach) {
    const Exit e = card.run(CARD_DRAWN "type ppp\nwait 2\nexpect-printer ORVANE TEST CARD - FRAME\n");
    ASSERT_TRUE(e.with_status(0)) << card.report(e);
    const std::string printed = card.file("printer.out");
    EXPECT_EQ(printed.size(), 3 * std::string("ORVANE TEST CARD - FRAME 00000\r\n").size()) << printed;
    // In emulated time the presses are exactly six frames apart.
    const std::regex line("ORVANE TEST CARD - FRAME ([0-9]{5})\r\n");
    std::vector<int> frames;
    for (auto it = std::sregex_iterator(printed.begin(), printed.end(), line); it != std::sregex_iterator(); ++it)
        frames.push_back(std::stoi((*it)[1]));
    ASSERT_EQ(frames.size(), 3u) << printed;
    EXPECT_EQ(frames[1] - frames[0], 6) << printed;
    EXPECT_EQ(frames[2] - frames[1], 6) << printed;
}

TEST_F(Headless, MSwitchesToModeThreeAndResetBringsTheCardBack) {
    const Exit e = card.run(CARD_DRAWN "type m\nwait 2\nshot mode3.png\ntype m\nshot card.png\ntype m\nreset\n"
                            CARD_DRAWN "shot reset.png\n");
    ASSERT_TRUE(e.with_status(0)) << card.report(e);
    EXPECT_TRUE(mode3_shown(card.shot("mode3.png"), 1));
    EXPECT_TRUE(card_shown(card.shot("card.png"), 1));
    EXPECT_TRUE(card_shown(card.shot("reset.png"), 1));
}

TEST_F(Headless, PrinterThatCannotBeOpenedIsNamedAndTheCardRunsOn) {
    const std::string printer = card.dir.file("no-such-dir/printer.out");
    const Exit e = card.run(CARD_DRAWN "type p\nwait 100\nshot a.png\nwait 1\nshot b.png\n", {},
                            {"ORVANE_PRINTER=" + printer});
    // The machine printed it; the file could not take it.
    ASSERT_TRUE(e.with_status(0)) << card.report(e);
    EXPECT_NE(card.err.find("orvane: printer: cannot open " + printer), std::string::npos) << card.err;
    EXPECT_NE(counter_pixels(card.shot("a.png"), 1), counter_pixels(card.shot("b.png"), 1)) << "the counter stopped";
}

// A picture shot at a frame, with `changed` pixels made different, against
// the same frame of a second run: within the tolerance or not.
TEST_F(Headless, ExpectShotCountsThePixelsThatDiffer) {
    ASSERT_TRUE(card.run("wait 20\nshot a.png\n").with_status(0)) << card.err;
    Picture a = card.shot("a.png");
    ASSERT_FALSE(a.empty());
    const int changed = 7;
    for (int i = 0; i < changed; ++i) {
        Rgb& px = a.pixels[static_cast<size_t>(i) * 997];
        px.r = 255 - px.r;
    }
    ASSERT_TRUE(a.save_png(card.dir.file("b.png")));
    const struct {
        const char* tolerance;
        int status;
    } cases[] = {{"", FAILED}, {" 6", FAILED}, {" 7", 0}, {" 100", 0}};
    for (const auto& c : cases) {
        const Exit e = card.run(std::string("# tolerance\nwait 20\nexpect-shot b.png") + c.tolerance + "\n");
        EXPECT_TRUE(e.with_status(c.status)) << c.tolerance << ": " << card.report(e);
        if (c.status == FAILED) {
            EXPECT_NE(card.err.find("script.txt:3: expect-shot: 7 pixels differ from b.png"), std::string::npos)
                << card.err;
        }
    }
}

// until-shot checks the picture before each frame it runs: the picture of
// frame 40 after 40 frames, not 39.
TEST_F(Headless, UntilShotWaitsForThePictureFrameByFrame) {
    ASSERT_TRUE(card.run("wait 40\nshot at40.png\n").with_status(0)) << card.err;
    Exit e = card.run("until-shot at40.png 40\nexpect-shot at40.png\nwait 1\nshot at41.png\n");
    EXPECT_TRUE(e.with_status(0)) << card.report(e);
    e = card.run("wait 1\n\nuntil-shot at40.png 38\nshot late.png\n");
    EXPECT_TRUE(e.with_status(FAILED)) << card.report(e);
    EXPECT_NE(card.err.find("script.txt:3: until-shot: the picture was not at40.png within 38 frames"),
              std::string::npos)
        << card.err;
    EXPECT_TRUE(card.shot("late.png").empty()) << "nothing runs after the failure";
}

struct FailCase {
    const char* script;
    int line;
    const char* message;
};

TEST_F(Headless, FailuresNameTheLineAndEndTheRun) {
    const FailCase cases[] = {
        {"wait 2\nexpect-printer nothing\nshot after.png\n", 2,
         "expect-printer: \"nothing\" not printed; printed so far: \"\""},
        {CARD_DRAWN "type p\nwait 3\nexpect-printer FRAME 99999\\n\n", 4, "printed so far: \"ORVANE TEST CARD - FRAME "},
        // Of a long printout, only its last 200 characters.
        {CARD_DRAWN "type pppppppp\nexpect-printer FRAME 99999\n", 3,
         "printed so far: \"..."},
        {"expect-shot missing.png\n", 1, "missing.png"},
        {"shot no-such-dir/a.png\n", 1, "shot: "},
        {"insert 1 missing.mgt\n", 1, "insert: no disk from missing.mgt"},
        {"load missing.bin\n", 1, "load: nothing loaded from missing.bin"},
    };
    for (const FailCase& c : cases) {
        const Exit e = card.run(c.script);
        EXPECT_TRUE(e.with_status(FAILED)) << c.script << card.report(e);
        const std::string where = "orvane: script.txt:" + std::to_string(c.line) + ": ";
        EXPECT_NE(card.err.find(where), std::string::npos) << c.script << card.err;
        EXPECT_NE(card.err.find(c.message), std::string::npos) << c.script << card.err;
    }
    EXPECT_TRUE(card.shot("after.png").empty());
}

TEST_F(Headless, QuitEndsTheRunWithStatusZero) {
    const Exit e = card.run("wait 1\nquit\nexpect-printer never\n");
    EXPECT_TRUE(e.with_status(0)) << card.report(e);
    EXPECT_EQ(card.err, "");
}

// Every error of the script, each with its line, before anything runs.
TEST_F(Headless, ScriptThatDoesNotParseIsListedWholeAndNotRun) {
    const Exit e = card.run("shot first.png\nwait soon\n# fine\njump\npress HYPER\nquit\n");
    EXPECT_TRUE(e.with_status(BAD_SCRIPT)) << card.report(e);
    EXPECT_EQ(card.err,
              "orvane: script.txt:2: wait needs a number of frames, 0 to 50000000\n"
              "orvane: script.txt:4: unknown command \"jump\"\n"
              "orvane: script.txt:5: no key is called \"HYPER\"\n");
    EXPECT_TRUE(card.shot("first.png").empty()) << "the first line ran";
}

// Without the ROM images the run ends as the window's does, before the
// script: status 7 and its message.
TEST_F(Headless, MissingRomEndsTheRunWithItsError) {
    ASSERT_TRUE(std::filesystem::remove(card.dir.file("sam_rom1.rom")));
    const Exit e = card.run("shot never.png\n");
    EXPECT_TRUE(e.with_status(7)) << card.report(e);
    EXPECT_EQ(card.out, "Error no.7: disk read error\n\n");
    EXPECT_TRUE(card.shot("never.png").empty());
}

TEST_F(Headless, MissingScriptIsNamed) {
    const Exit e = card.run_with({"--headless", "--script", "nowhere.txt"});
    EXPECT_TRUE(e.with_status(BAD_SCRIPT)) << card.report(e);
    EXPECT_EQ(card.err, "orvane: cannot read the script nowhere.txt\n");
}

TEST_F(Headless, ScriptFromStandardInput) {
    ASSERT_TRUE(write_file(card.dir.file("piped.txt"), CARD_DRAWN "type p\nwait 2\nexpect-printer TEST CARD\nnmi\n"));
    Child shell;
    ChildSetup setup;
    setup.directory = card.dir.path;
    setup.environment = {"DISPLAY", "ORVANE_PRINTER=" + card.printer_file(), "ORVANE_WAV"};
    ASSERT_TRUE(shell.start("/bin/sh", {"-c", "exec \"$0\" --headless --script - < piped.txt", emulator_program()},
                            setup))
        << shell.why_not();
    const Exit piped = shell.wait_exit(std::chrono::minutes(5));
    EXPECT_TRUE(piped.with_status(0)) << describe(piped) << shell.err();
    EXPECT_NE(card.file("printer.out").find("ORVANE TEST CARD"), std::string::npos);
}

// SIGTERM (or Ctrl+C) ends a headless run at the next frame boundary, with
// the exit hooks: a script cut short fails at the line it was on; with no
// script the run just ends.
TEST_F(Headless, TerminateEndsTheRun) {
    ASSERT_TRUE(write_file(card.dir.file("long.txt"), "wait 1\nwait 50000000\n"));
    const struct {
        std::vector<std::string> words;
        int status;
        const char* err;
    } cases[] = {
        {{"--headless", "--script", "long.txt"}, FAILED, "orvane: long.txt:2: the run was stopped\n"},
        {{"--headless"}, 0, ""},
    };
    for (const auto& c : cases) {
        Child program;
        ChildSetup setup;
        setup.directory = card.dir.path;
        const std::string wav = card.dir.file("run" + std::to_string(&c - cases) + ".wav");
        setup.environment = {"DISPLAY", "ORVANE_PRINTER=" + card.printer_file(), "ORVANE_WAV=" + wav};
        ASSERT_TRUE(program.start(emulator_program(), c.words, setup)) << program.why_not();
        // Frames are running (their sound is recorded) once the signals are
        // taken. The recording grows faster than it could be read: its size
        // alone is looked at.
        ASSERT_TRUE(poll_until([&] {
            std::error_code ec;
            return std::filesystem::file_size(wav, ec) > 10000 && !ec;
        })) << program.err();
        const Exit e = program.stop(SIGTERM, std::chrono::minutes(1));
        EXPECT_TRUE(e.with_status(c.status)) << describe(e) << program.err();
        EXPECT_EQ(program.err(), c.err);
    }
}

// Two runs of one script, each in a directory of its own: the same bytes in
// the shot, the printer file and the recording (the tune ROM plays all the
// time), and a recording that is not silence.
TEST(HeadlessRuns, AreTheSameByteForByte) {
    const std::string script = CARD_DRAWN "type pmp\nwait 7\nshot s.png\nreset\nwait 30\ntype p\nshot t.png\n";
    const std::string tune = read_file(project_firmware_dir() + "/tune_rom0.rom");
    ASSERT_FALSE(tune.empty()) << "the tune is built with the firmware";
    std::string bytes[2][4];
    WavFile w;
    for (auto& run : bytes) {
        HeadlessSession card{project_firmware_dir()};
        ASSERT_EQ(card.why_not, "");
        const Exit e = card.run(script, {}, {"ORVANE_WAV=" + card.dir.file("card.wav")});
        ASSERT_TRUE(e.with_status(0)) << card.report(e);
        HeadlessSession played{project_firmware_dir()};
        ASSERT_TRUE(write_file(played.dir.file("sam_rom0.rom"), tune));
        const Exit t = played.run("wait 100\n", {}, {"ORVANE_WAV=" + played.dir.file("tune.wav")});
        ASSERT_TRUE(t.with_status(0)) << played.report(t);
        run[0] = card.file("s.png") + card.file("t.png");
        run[1] = card.file("printer.out");
        run[2] = card.file("card.wav");
        run[3] = played.file("tune.wav");
        w = read_wav(played.dir.file("tune.wav"));
    }
    const char* what[] = {"shots", "printer", "card's recording", "tune's recording"};
    for (int i = 0; i < 4; ++i) {
        EXPECT_FALSE(bytes[0][i].empty()) << what[i];
        EXPECT_TRUE(bytes[0][i] == bytes[1][i]) << what[i] << " differ";
    }
    ASSERT_TRUE(w.ok) << w.error;
    EXPECT_NEAR(static_cast<double>(w.frames()), 100 * 119808.0 / 6e6 * 44100, 44100 * 0.02);
    size_t loud = 0;
    for (int16_t s : w.samples) loud += s > 1000 || s < -1000;
    EXPECT_GT(loud, w.samples.size() / 4) << "the tune is there";
}

}  // namespace
}  // namespace orvane::test
