// parse_script on arbitrary text. Whatever the bytes, the parser returns,
// and what it returns keeps its promises:
// - every command and every error has a line of the text, in order, and no
//   line is both;
// - a command's words are within their ranges: frames and tolerances, a
//   drive 0 or 1, a key of the machine for press and release, a file or a
//   text where the command takes one, and only typeable characters to type.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz_check.h"
#include "headless/script.h"
#include "sam/pc_keys.h"

using namespace orvane;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    long lines = 0;
    for (size_t i = 0; i < size; ++i) lines += data[i] == '\n';
    if (size > 0 && data[size - 1] != '\n') ++lines;
    const Script s = parse_script(text);
    int last = 0;
    for (const ScriptError& e : s.errors) {
        check(e.line > last && e.line <= lines, "an error's line", e.line);
        check(!e.message.empty(), "an error says why");
        last = e.line;
    }
    last = 0;
    size_t error = 0;
    for (const Command& c : s.commands) {
        check(c.line > last && c.line <= lines, "a command's line", c.line);
        last = c.line;
        while (error < s.errors.size() && s.errors[error].line < c.line) ++error;
        check(error == s.errors.size() || s.errors[error].line != c.line, "a line both a command and an error", c.line);
        switch (c.op) {
            case Op::wait:
            case Op::until_shot: check(c.number >= 0 && c.number <= 50'000'000, "frames", c.number); break;
            case Op::expect_shot: check(c.number >= 0 && c.number <= 320 * 200, "a tolerance", c.number); break;
            case Op::insert:
            case Op::eject: check(c.number == 0 || c.number == 1, "a drive", c.number); break;
            case Op::press:
            case Op::release: check(c.key >= 0 && c.key < 9 * 8, "a key", c.key); break;
            case Op::type:
                for (char ch : c.text) {
                    bool shifted = false;
                    check(pc_key_typing(ch, shifted) != nullptr, "a typeable character", static_cast<unsigned char>(ch));
                }
                break;
            default: break;
        }
        const bool takes_text = c.op == Op::type || c.op == Op::expect_printer || c.op == Op::shot ||
                                c.op == Op::expect_shot || c.op == Op::until_shot || c.op == Op::insert ||
                                c.op == Op::load;
        check(takes_text == !c.text.empty() || c.op == Op::press || c.op == Op::release, "a text where one is taken");
    }
    return 0;
}
