// The emulator's sound in a real window, on the project's own tune (a ROM 0
// that plays three notes against a steady one): no sound device, and F6.
// What ORVANE_WAV records is run headless (tests/headless/sound_script_test).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "polling.h"
#include "window_session.h"

namespace orvane::test {
namespace {

using namespace std::chrono;

class Sound : public ::testing::Test {
protected:
    void SetUp() override {
        if (!session.available) GTEST_SKIP() << session.why_not;
        ASSERT_EQ(session.why_not, "");
        // An ALSA without devices: the host's own sound card stays out of it.
        std::ofstream(session.dir.file("asound.conf")).flush();
    }
    void use_tune() {
        std::error_code ec;
        std::filesystem::copy_file(project_firmware_dir() + "/tune_rom0.rom",
                                   session.dir.file("sam_rom0.rom"),
                                   std::filesystem::copy_options::overwrite_existing, ec);
        ASSERT_FALSE(ec) << "no tune image: " << ec.message();
    }
    // The border's colour, at a corner of the window.
    Rgb border(const Picture& p) const { return p.at(2, 2); }
    bool border_changes() {
        const Rgb first = border(session.last);
        return session.wait_for([&](const Picture& p) {
            const Rgb now = border(p);
            return now.r != first.r || now.g != first.g || now.b != first.b;
        });
    }
    bool wait_for_err(const std::string& text, milliseconds deadline = DEADLINE) {
        return poll_until([&] { return session.err().find(text) != std::string::npos; }, deadline);
    }
    // Presses a key until stderr shows `text`: a person presses again when a
    // press went unseen.
    bool press_until_err(const char* key, const std::string& text) {
        return poll_until([&] {
            session.press(key);
            return wait_for_err(text, seconds(5));
        });
    }
    // The tune in the window, with no sound card and the given settings.
    void start_tune(const std::vector<std::string>& settings) {
        ASSERT_NO_FATAL_FAILURE(use_tune());
        std::vector<std::string> env = {"ALSA_CONFIG_PATH=" + session.dir.file("asound.conf")};
        env.insert(env.end(), settings.begin(), settings.end());
        ASSERT_TRUE(session.start(env)) << session.report(name_of_test());
        ASSERT_TRUE(session.wait_for([](const Picture& p) { return !p.empty(); }));
    }
    WindowSession session{project_firmware_dir()};
};

struct DeviceCase {
    const char* name;
    const char* setting;  // ORVANE_SOUND, or null for none
    bool complaint;
};

void PrintTo(const DeviceCase& c, std::ostream* os) { *os << c.name; }

class SoundDevice : public Sound, public ::testing::WithParamInterface<DeviceCase> {};

// With no sound device the machine says so in one line and runs silently;
// ORVANE_SOUND=off does not look for one and says nothing.
TEST_P(SoundDevice, NoDeviceIsOneLineAndOffIsNone) {
    ASSERT_NO_FATAL_FAILURE(
        start_tune({GetParam().setting ? std::string("ORVANE_SOUND=") + GetParam().setting : "ORVANE_SOUND"}));
    EXPECT_TRUE(border_changes()) << session.report(name_of_test());
    EXPECT_EQ(session.quit(), 0) << session.report(name_of_test());
    const std::string err = session.err();
    if (GetParam().complaint) {
        EXPECT_EQ(err.find("orvane: no sound device ("), 0u) << err;
        EXPECT_EQ(err.find('\n'), err.size() - 1) << "one line: " << err;
    } else {
        EXPECT_EQ(err, "");
    }
}

INSTANTIATE_TEST_SUITE_P(Settings, SoundDevice,
                         ::testing::Values(DeviceCase{"Unset", nullptr, true}, DeviceCase{"On", "on", true},
                                           DeviceCase{"Off", "off", false}),
                         [](const auto& info) { return std::string(info.param.name); });

// F6 mutes and unmutes, each with a notice.
TEST_F(Sound, F6MutesAndUnmutesWithANotice) {
    ASSERT_NO_FATAL_FAILURE(start_tune({"ORVANE_SOUND=off"}));
    EXPECT_TRUE(press_until_err("F6", "orvane: sound muted (F6 turns it on)\n")) << session.err();
    EXPECT_TRUE(press_until_err("F6", "orvane: sound on\n")) << session.err();
    EXPECT_EQ(session.quit(), 0) << session.report(name_of_test());
    EXPECT_EQ(session.err(), "orvane: sound muted (F6 turns it on)\norvane: sound on\n");
}

}  // namespace
}  // namespace orvane::test
