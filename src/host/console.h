// Stand-ins for the PC text console's attribute calls. On a terminal the
// attributes become ANSI colours; elsewhere (or with NO_COLOR) plain text.
#pragma once

namespace orvane {

void textattr(int attribute);
int cprintf(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace orvane
