#include "host/disk_chooser.h"

#include <allegro.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdio>

#include "host/keyboard_host.h"
#include "sam/events.h"
#include "video/screen.h"

namespace orvane {

namespace {

// Host palette entries of the dialog, above the machine's 0-16.
constexpr int DIALOG_TEXT = 253, DIALOG_BACK = 254, DIALOG_MID = 255;

// Kept from one choice to the next, so the chooser opens where the last
// disk came from.
char chooser_path[PATH_MAX + 1];

// On Allegro's timer thread while the chooser is open: a quit (the close
// button, SIGTERM) closes it as Esc would, so the quit is not kept waiting
// for a person to answer the dialog.
void close_on_quit() {
    if (request_posted(REQUEST_QUIT)) simulate_keypress(KEY_ESC << 8 | 27);
}

}  // namespace

bool choose_image_file(int drive, std::string& path) {
    if (!screen) return false;
    if (!chooser_path[0]) {
        if (!getcwd(chooser_path, sizeof chooser_path - 2)) chooser_path[0] = '\0';
        if (chooser_path[0]) put_backslash(chooser_path);
    }
    host_keys_to_machine(false);
    clear_keybuf();
    const RGB text{0, 0, 0, 0}, back{56, 56, 56, 0}, mid{32, 32, 40, 0};
    set_color(DIALOG_TEXT, &text);
    set_color(DIALOG_BACK, &back);
    set_color(DIALOG_MID, &mid);
    gui_fg_color = DIALOG_TEXT;
    gui_bg_color = DIALOG_BACK;
    gui_mg_color = DIALOG_MID;
    const bool mouse = install_mouse() >= 0;
    if (mouse) show_mouse(screen);
    char title[40];
    std::snprintf(title, sizeof title, "Disk for drive %d", drive + 1);
    const int w = std::min(SCREEN_W - 8, 480), h = std::min(SCREEN_H - 8, 320);
    install_int(close_on_quit, 50);
    const int chosen = file_select_ex(title, chooser_path, nullptr, sizeof chooser_path, w, h);
    remove_int(close_on_quit);
    if (mouse) {
        show_mouse(nullptr);
        remove_mouse();
    }
    clear_keybuf();
    host_keys_to_machine(true);
    screen_repaint();
    if (chosen) path = chooser_path;
    return chosen != 0;
}

}  // namespace orvane
