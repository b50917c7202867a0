/*
 * Turns a script's text into the commands the runner carries out, checking each line's words
 * before anything runs. parse_script cuts the source into lines and takes the first word;
 * parse_line looks that word up and reads its operands from the same Words cursor, strictly left
 * to right. A line that does not parse adds one error with its number and parsing goes on, so a
 * single pass reports the bad lines together. Nothing is kept between calls.
 */
#include "headless/script.h"

#include <cctype>

#include "sam/keyboard.h"
#include "sam/pc_keys.h"

namespace orvane {

namespace {

// More frames than this (about eleven days of emulated time) is a typing
// slip rather than a wish.
constexpr long MAX_FRAMES = 50'000'000;
constexpr long MAX_PIXELS = 320L * 200;

// A cursor over one line. The words are views into the source, so what a Command keeps is copied
// into its string. At the end of the line next() returns an empty word, however often it is asked,
// and the callers read that as a missing operand.
struct Words {
    std::string_view rest;
    std::string_view next() {
        while (!rest.empty() && (rest.front() == ' ' || rest.front() == '\t')) rest.remove_prefix(1);
        size_t end = 0;
        while (end < rest.size() && rest[end] != ' ' && rest[end] != '\t') ++end;
        std::string_view word = rest.substr(0, end);
        rest.remove_prefix(end);
        return word;
    }
    // What is left after the one blank that ends the command's name.
    std::string_view text() const { return rest.empty() ? rest : rest.substr(1); }
};

// The limit of nine digits keeps the value at 999,999,999 or less, so it cannot overflow even a
// 32-bit long. Leading zeros count towards the nine, and a sign is refused as a non-digit. After a
// failure `value` may hold part of the number.
bool whole_number(std::string_view word, long most, long& value) {
    if (word.empty() || word.size() > 9) return false;
    value = 0;
    for (char c : word) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + (c - '0');
    }
    return value <= most;
}

// TEXT with \n and \\ read; false with the reason for anything else after a
// backslash.
bool unescape(std::string_view text, std::string& out, std::string& why) {
    out.clear();
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            out += text[i];
            continue;
        }
        // Tested before the index moves on, so that text[++i] stays inside the text.
        if (i + 1 == text.size()) {
            why = "a backslash ends the text (\\\\ for one)";
            return false;
        }
        const char c = text[++i];
        if (c == 'n') out += '\n';
        else if (c == '\\') out += '\\';
        else {
            why = std::string("unknown escape \\") + c + " (\\n and \\\\ are known)";
            return false;
        }
    }
    return true;
}

struct Syntax {
    const char* name;
    Op op;
};

constexpr Syntax syntaxes[] = {
    {"wait", Op::wait},          {"type", Op::type},
    {"press", Op::press},        {"release", Op::release},
    {"shot", Op::shot},          {"expect-shot", Op::expect_shot},
    {"until-shot", Op::until_shot}, {"expect-printer", Op::expect_printer},
    {"insert", Op::insert},      {"eject", Op::eject},
    {"nmi", Op::nmi},            {"reset", Op::reset},
    {"load", Op::load},          {"quit", Op::quit},
};

// One line's command into `c`; the reason it is none otherwise.
bool parse_line(std::string_view name, Words words, Command& c, std::string& why) {
    // The names in the table are distinct, so at most one row matches and the order of the rows
    // does not matter.
    const Syntax* syntax = nullptr;
    for (const Syntax& s : syntaxes)
        if (name == s.name) syntax = &s;
    if (!syntax) {
        why = "unknown command \"" + std::string(name) + "\"";
        return false;
    }
    c.op = syntax->op;
    const std::string what(name);
    auto no_more = [&] {
        if (words.next().empty()) return true;
        why = what + " has more words than it takes";
        return false;
    };
    auto drive = [&](std::string_view word) {
        // Scripts count drives from 1 and the command from 0: "2" gives '2' - '1' = 1.
        if (word == "1" || word == "2") {
            c.number = word[0] - '1';
            return true;
        }
        why = what + " needs drive 1 or 2";
        return false;
    };
    auto file = [&] {
        // A file is one word without quoting, so a path with a blank in it would be cut there.
        const std::string_view word = words.next();
        if (word.empty()) {
            why = what + " needs a file";
            return false;
        }
        c.text = std::string(word);
        return true;
    };
    switch (c.op) {
        case Op::wait:
            if (!whole_number(words.next(), MAX_FRAMES, c.number)) {
                why = "wait needs a number of frames, 0 to " + std::to_string(MAX_FRAMES);
                return false;
            }
            return no_more();
        case Op::type:
        case Op::expect_printer: {
            // The text is the rest of the line, not a word: "type  A" with two blanks types a
            // blank and then A, and blanks at the end count too.
            if (!unescape(words.text(), c.text, why)) return false;
            if (c.text.empty()) {
                why = what + " needs a text";
                return false;
            }
            // Expected print is only compared, so it may hold characters that no key types. Text
            // to type is checked here byte by byte, which reports an untypable character before
            // the run starts; `shifted` is not needed for that.
            if (c.op == Op::expect_printer) return true;
            for (char ch : c.text) {
                bool shifted = false;
                if (!pc_key_typing(ch, shifted)) {
                    why = std::string("no key types '") + ch + "'";
                    return false;
                }
            }
            return true;
        }
        case Op::press:
        case Op::release: {
            const std::string_view key = words.next();
            c.key = machine_key_named(key);
            if (c.key < 0) {
                why = key.empty() ? what + " needs a key" : "no key is called \"" + std::string(key) + "\"";
                return false;
            }
            c.text = std::string(key);
            return no_more();
        }
        case Op::shot:
        case Op::load:
            // && stops at the first failure, so `why` tells of the leftmost thing wrong.
            return file() && no_more();
        case Op::expect_shot: {
            if (!file()) return false;
            const std::string_view tolerance = words.next();
            // Without a tolerance the number stays at the 0 parse_script gave it, and the pictures
            // must match exactly.
            if (!tolerance.empty() && !whole_number(tolerance, MAX_PIXELS, c.number)) {
                why = "expect-shot's tolerance is a number of pixels, 0 to " + std::to_string(MAX_PIXELS);
                return false;
            }
            return no_more();
        }
        case Op::until_shot:
            if (!file()) return false;
            // The timeout is not optional: a missing one is an empty word, which whole_number
            // refuses.
            if (!whole_number(words.next(), MAX_FRAMES, c.number)) {
                why = "until-shot needs a timeout in frames, 0 to " + std::to_string(MAX_FRAMES);
                return false;
            }
            return no_more();
        case Op::insert:
            return drive(words.next()) && file() && no_more();
        case Op::eject:
            return drive(words.next()) && no_more();
        case Op::nmi:
        case Op::reset:
        case Op::quit:
            return no_more();
    }
    // Each Op has a case that returns above. A new one without a case would end here and be
    // reported with an empty reason.
    return false;
}

}  // namespace

Script parse_script(std::string_view source) {
    Script script;
    int number = 0;
    while (!source.empty()) {
        // Counted before blank lines and comments are skipped, so the numbers match those an
        // editor shows.
        ++number;
        const size_t end = source.find('\n');
        std::string_view line = source.substr(0, end);
        // The last line may lack its line end. npos + 1 would wrap to 0, remove nothing and loop
        // forever, so the whole remainder is removed instead.
        source.remove_prefix(end == std::string_view::npos ? source.size() : end + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        Words words{line};
        const std::string_view name = words.next();
        if (name.empty() || name.front() == '#') continue;
        // The quit is only a filler that parse_line replaces before reading it; the 0 and -1
        // remain for commands without such operands.
        Command c{Op::quit, number, {}, 0, -1};
        std::string why;
        if (parse_line(name, words, c, why))
            script.commands.push_back(std::move(c));
        else
            script.errors.push_back({number, why});
    }
    return script;
}

}  // namespace orvane
