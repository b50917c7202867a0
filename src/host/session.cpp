/*
 * Turns the close button and two signals into one posted quit request, and restores the defaults
 * on removal.
 */
#include "host/session.h"

#include <allegro.h>

#include <csignal>

#include "sam/events.h"

namespace orvane {

namespace {

void request_quit() { post_request(REQUEST_QUIT); }

extern "C" void on_signal(int) { request_quit(); }

}  // namespace

void install_quit_requests() {
    ::set_close_button_callback(request_quit);
    // The zeroed flags leave out SA_RESTART, so a sleep the signal interrupts returns EINTR.
    struct sigaction sa {};
    sa.sa_handler = on_signal;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
}

void remove_quit_requests() {
    ::set_close_button_callback(nullptr);
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
}

}  // namespace orvane
