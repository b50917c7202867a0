#include "host/console.h"

#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "files/notice.h"

namespace orvane {

void textattr(int attribute) {
    if (!colour_wanted(STDOUT_FILENO)) return;
    // The PC's colour numbers in the order of the ANSI ones.
    static const int ansi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    if ((attribute & 0xFF) == 0x07) {
        std::fputs("\033[0m", stdout);
        return;
    }
    int fg = attribute & 0x0F;
    int bg = (attribute >> 4) & 0x07;
    std::printf("\033[0;%d;%dm", (fg & 8 ? 90 : 30) + ansi[fg & 7], 40 + ansi[bg]);
}

int cprintf(const char* format, ...) {
    char buffer[512];
    va_list args;
    va_start(args, format);
    int n = std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    if (n < 0) return n;
    std::string text(buffer);
    // The console wants "\r\n"; a file or a pipe wants plain line ends.
    if (!isatty(STDOUT_FILENO)) {
        std::string plain;
        for (char c : text)
            if (c != '\r') plain += c;
        text.swap(plain);
    }
    std::fputs(text.c_str(), stdout);
    std::fflush(stdout);
    return n;
}

}  // namespace orvane
