// The notice in the window: over the picture along the bottom edge, never in
// the machine's screen memory, and gone after about two seconds with the
// picture whole again, at scale 1 (the window is the PC screen) and above.
#include <allegro.h>
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "host/display.h"
#include "files/notice.h"
#include "host/notice_overlay.h"
#include "sam/memory.h"
#include "sam/settings.h"
#include "test_support.h"
#include "video/palette.h"
#include "video/screen.h"
#include "x_server.h"

namespace orvane {
namespace {

constexpr uint8_t VMPR_MODE4_PAGE2 = 0x62;

std::vector<int> window_pixels() {
    std::vector<int> v;
    acquire_screen();
    for (int y = 0; y < SCREEN_H; ++y)
        for (int x = 0; x < SCREEN_W; ++x) v.push_back(getpixel(screen, x, y));
    release_screen();
    return v;
}

// The rows of the window where two pictures differ.
std::vector<int> rows_differing(const std::vector<int>& a, const std::vector<int>& b) {
    std::vector<int> rows;
    for (int y = 0; y < SCREEN_H; ++y)
        if (std::memcmp(&a[static_cast<size_t>(y) * SCREEN_W], &b[static_cast<size_t>(y) * SCREEN_W],
                        SCREEN_W * sizeof(int)) != 0)
            rows.push_back(y);
    return rows;
}

// A frame of the machine's picture drawn and its changed rows put in the
// window, as the window face does at each frame's end.
void show_frame() {
    screen_frame_end();
    display_show();
}

class NoticeOverlay : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override {
        std::string why;
        if (!test::session_x_server(&why)) GTEST_SKIP() << why;
        settings.scale = GetParam();
        ASSERT_EQ(display_init(), 0);
        test::fresh_machine();
        // A picture of the machine's own: stripes in mode 4, in colours of
        // their own.
        for (int e = 0; e < 16; ++e) set_clut_entry(e, static_cast<uint8_t>(e * 7));
        set_vmpr(VMPR_MODE4_PAGE2);
        for (int i = 0; i < PAGE_SIZE; ++i) page_table[2]->data[i] = static_cast<uint8_t>(i * 37 / 128);
        std::memset(page_table[3]->data, 0x5A, PAGE_SIZE);
        show_frame();
    }
    void TearDown() override {
        settings = Settings{};
        test::release_machine();
    }
};

TEST_P(NoticeOverlay, CoversTheBottomEdgeAndLeavesScreenMemoryAlone) {
    const std::vector<int> picture = window_pixels();
    std::vector<uint8_t> memory(page_table[2]->data, page_table[2]->data + PAGE_SIZE);
    memory.insert(memory.end(), page_table[3]->data, page_table[3]->data + PAGE_SIZE);

    ::testing::internal::CaptureStderr();
    notice("disk 1: a.mgt inserted");
    ::testing::internal::GetCapturedStderr();
    const double now = notice_clock();
    notice_overlay_frame(now);
    const std::vector<int> shown = window_pixels();
    const std::vector<int> rows = rows_differing(picture, shown);
    ASSERT_FALSE(rows.empty()) << "nothing drawn";
    EXPECT_GE(rows.front(), SCREEN_H - 12) << "drawn above the bottom edge";
    EXPECT_EQ(rows.back(), SCREEN_H - 1);

    // A frame later the picture changes under the bar; the bar is drawn over
    // it again.
    std::memset(page_table[3]->data, 0xA5, PAGE_SIZE);
    show_frame();
    notice_overlay_frame(now + 0.02);
    const std::vector<int> still = window_pixels();
    for (int y = SCREEN_H - 12; y < SCREEN_H; ++y)
        ASSERT_EQ(std::memcmp(&still[static_cast<size_t>(y) * SCREEN_W], &shown[static_cast<size_t>(y) * SCREEN_W],
                              SCREEN_W * sizeof(int)),
                  0)
            << "row " << y;
    std::memset(page_table[3]->data, 0x5A, PAGE_SIZE);
    show_frame();

    notice_overlay_frame(now + NOTICE_SECONDS + 0.1);
    EXPECT_TRUE(rows_differing(picture, window_pixels()).empty()) << "the picture is not whole again";
    EXPECT_EQ(0, std::memcmp(memory.data(), page_table[2]->data, PAGE_SIZE));
    EXPECT_EQ(0, std::memcmp(memory.data() + PAGE_SIZE, page_table[3]->data, PAGE_SIZE));
}

INSTANTIATE_TEST_SUITE_P(Scales, NoticeOverlay, ::testing::Values(1, 2, 3));

}  // namespace
}  // namespace orvane
