#include "host/disk_chooser.h"

#include <allegro.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdio>

#include "host/keyboard_host.h"
#include "sam/events.h"
#include "host/display.h"

namespace orvane {

namespace {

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
    gui_fg_color = makecol(0, 0, 0);
    gui_bg_color = makecol(226, 226, 226);
    gui_mg_color = makecol(129, 129, 161);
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
    display_repaint();
    if (chosen) path = chooser_path;
    return chosen != 0;
}

}  // namespace orvane
