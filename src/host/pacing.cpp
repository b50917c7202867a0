#include "host/pacing.h"

#include <time.h>

#include <cerrno>

#include "host/audio.h"
#include "files/notice.h"
#include "sam/events.h"
#include "sam/settings.h"

namespace orvane {

namespace {

Speed speed = Speed::real;
bool speed_read = false;
// The host time at which the frame being run is due to end.
int64_t frame_deadline = 0;

int64_t host_now() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

void sleep_until(int64_t when) {
    timespec ts{};
    ts.tv_sec = static_cast<time_t>(when / 1000000000);
    ts.tv_nsec = static_cast<long>(when % 1000000000);
    // A signal (SIGTERM posts a quit) ends the sleep early; the quit is
    // taken at the next boundary, a frame later at most.
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) == EINTR) {
    }
}

}  // namespace

PaceStep pace_step(int64_t deadline, int64_t now) {
    if (now - deadline > FRAME_NANOSECONDS) return {now, now + FRAME_NANOSECONDS};
    return {deadline, deadline + FRAME_NANOSECONDS};
}

void pacing_start() {
    if (!speed_read) {
        speed_read = true;
        speed = settings.max_speed ? Speed::max : Speed::real;
    }
    set_speed(speed);
}

Speed current_speed() { return speed; }

void set_speed(Speed s) {
    speed = s;
    speed_read = true;
    audio_max_speed(s == Speed::max);
    frame_deadline = host_now() + FRAME_NANOSECONDS;
}

void speed_frame() {
    if (speed_presses.exchange(0, std::memory_order_acq_rel) % 2 == 0) return;
    set_speed(speed == Speed::real ? Speed::max : Speed::real);
    notice(speed == Speed::max ? "max speed (F4 for real speed)" : "real speed (F4 for max speed)");
}

void pace_frame() {
    if (speed == Speed::max) return;
    const int64_t now = host_now();
    const PaceStep step = pace_step(frame_deadline, now);
    frame_deadline = step.next_deadline;
    if (step.sleep_until > now) sleep_until(step.sleep_until);
}

void pace_paused_frame() {
    const int64_t until = host_now() + FRAME_NANOSECONDS;
    sleep_until(until);
    frame_deadline = until + FRAME_NANOSECONDS;
}

}  // namespace orvane
