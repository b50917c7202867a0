// The script language: every command with its words, and the errors of a
// script that does not parse, each with its line.
#include <gtest/gtest.h>

#include <string>

#include "headless/script.h"
#include "sam/keyboard.h"

namespace orvane {
namespace {

// One script line and the single command it must give. A field the command has no use for holds
// what the parser must leave there: an empty text, a number of 0, and nullptr for the key, which
// stands for -1.
struct Good {
    const char* line;
    Op op;
    // The text after its escapes are resolved, so a typed \n is one newline here. For press and
    // release it is the key's name as the script spells it: "release symbol" keeps "symbol" though
    // the key is SYMBOL.
    std::string text;
    // Frames for wait, the tolerance for expect-shot, the timeout for until-shot, and for insert
    // and eject the drive counted from 0: "insert 2" gives 1.
    long number;
    const char* key;  // press and release
};

// Blanks and tabs around the words of wait are dropped, but type takes its text as it stands after
// one blank: "type  two blanks" keeps the second blank, and a # inside the text starts no comment.
TEST(Script, ReadsEachCommandWithItsWords) {
    const Good cases[] = {
        {"wait 50", Op::wait, "", 50, nullptr},
        {"wait 0", Op::wait, "", 0, nullptr},
        {"  wait\t7  ", Op::wait, "", 7, nullptr},
        {"type 10 PRINT \"HI\"\\n", Op::type, "10 PRINT \"HI\"\n", 0, nullptr},
        {"type  two blanks", Op::type, " two blanks", 0, nullptr},
        {"type a\\\\b #not a comment", Op::type, "a\\b #not a comment", 0, nullptr},
        {"press SHIFT", Op::press, "SHIFT", 0, "SHIFT"},
        {"release symbol", Op::release, "symbol", 0, "SYMBOL"},
        {"press F0", Op::press, "F0", 0, "F0"},
        {"press RETURN", Op::press, "RETURN", 0, "RETURN"},
        {"press q", Op::press, "q", 0, "Q"},
        {"release 7", Op::release, "7", 0, "7"},
        {"shot out/a.png", Op::shot, "out/a.png", 0, nullptr},
        {"expect-shot a.png", Op::expect_shot, "a.png", 0, nullptr},
        {"expect-shot a.png 12", Op::expect_shot, "a.png", 12, nullptr},
        {"until-shot b.png 500", Op::until_shot, "b.png", 500, nullptr},
        {"expect-printer 42\\n", Op::expect_printer, "42\n", 0, nullptr},
        {"insert 1 disk.mgt", Op::insert, "disk.mgt", 0, nullptr},
        {"insert 2 b.sad.gz", Op::insert, "b.sad.gz", 1, nullptr},
        {"eject 2", Op::eject, "", 1, nullptr},
        {"nmi", Op::nmi, "", 0, nullptr},
        {"reset", Op::reset, "", 0, nullptr},
        {"load code.bin", Op::load, "code.bin", 0, nullptr},
        {"quit", Op::quit, "", 0, nullptr},
    };
    for (const Good& c : cases) {
        const Script s = parse_script(c.line);
        // The message is built only when the assertion fails, and then errors has a first entry to
        // read.
        ASSERT_TRUE(s.errors.empty()) << c.line << ": " << s.errors[0].message;
        // An ASSERT, not an EXPECT, because commands[0] is read next.
        ASSERT_EQ(s.commands.size(), 1u) << c.line;
        const Command& got = s.commands[0];
        EXPECT_EQ(got.op, c.op) << c.line;
        EXPECT_EQ(got.line, 1) << c.line;
        EXPECT_EQ(got.text, c.text) << c.line;
        EXPECT_EQ(got.number, c.number) << c.line;
        EXPECT_EQ(got.key, c.key ? machine_key_named(c.key) : -1) << c.line;
    }
}

// Names on the machine's own keyboard get a number of 0 or more, and any other name gets -1, which
// the command test above relies on as "no key".
TEST(Script, KeyNamesAreTheMachinesOwn) {
    for (const char* name : {"SHIFT", "SYMBOL", "CNTRL", "EDIT", "RETURN", "SPACE", "F0", "F9", "UP", "DOWN", "LEFT",
                             "RIGHT", "A", "Z", "0", "9", "ESC", "DELETE", "INV"})
        EXPECT_GE(machine_key_named(name), 0) << name;
    // Every name a key of its own.
    EXPECT_NE(machine_key_named("F1"), machine_key_named("1"));
    EXPECT_NE(machine_key_named("SHIFT"), machine_key_named("SYMBOL"));
    // A name must match as a whole: F10, SHIFTY and AB each begin with a name that exists. ENTER
    // is refused although RETURN is a key.
    for (const char* name : {"", "F10", "ENTER", "SHIFTY", "AB", "+"}) EXPECT_EQ(machine_key_named(name), -1) << name;
}

TEST(Script, CommentsAndBlankLinesCountAsLinesButDoNothing) {
    const Script s = parse_script("# a comment\n\n   \nwait 1\r\n  #indented\n#wait 2\nquit");
    ASSERT_TRUE(s.errors.empty());
    ASSERT_EQ(s.commands.size(), 2u);
    EXPECT_EQ(s.commands[0].line, 4);
    EXPECT_EQ(s.commands[0].number, 1);
    EXPECT_EQ(s.commands[1].line, 7);
    EXPECT_EQ(s.commands[1].op, Op::quit);
}

// A line that must be refused, and words its error must contain. Only a part is compared, so the
// rest of a message can change without breaking the test.
struct Bad {
    const char* line;
    const char* message;  // part of it
};

// All the bad lines go into one script, so the parser must carry on after each error and report
// one for each line.
TEST(Script, EveryErrorIsListedWithItsLine) {
    const Bad cases[] = {
        {"jump 3", "unknown command \"jump\""},
        {"Wait 3", "unknown command \"Wait\""},
        {"wait", "wait needs a number of frames"},
        {"wait -1", "wait needs a number of frames"},
        {"wait 2x", "wait needs a number of frames"},
        {"wait 50000001", "wait needs a number of frames"},
        {"wait 1 2", "wait has more words than it takes"},
        {"type", "type needs a text"},
        {"type \\", "a backslash ends the text"},
        {"type a\\tb", "unknown escape \\t"},
        {"type caf\xc3\xa9", "no key types"},
        {"press", "press needs a key"},
        {"press F10", "no key is called \"F10\""},
        {"release SHIFT SYMBOL", "release has more words"},
        {"shot", "shot needs a file"},
        {"shot a.png b.png", "shot has more words"},
        {"expect-shot", "expect-shot needs a file"},
        {"expect-shot a.png lots", "tolerance is a number of pixels"},
        {"expect-shot a.png 64001", "tolerance is a number of pixels"},
        {"until-shot a.png", "until-shot needs a timeout"},
        {"expect-printer", "expect-printer needs a text"},
        {"insert 3 a.mgt", "insert needs drive 1 or 2"},
        {"insert 1", "insert needs a file"},
        {"eject", "eject needs drive 1 or 2"},
        {"eject 0", "eject needs drive 1 or 2"},
        {"nmi now", "nmi has more words"},
        {"load", "load needs a file"},
        {"quit 0", "quit has more words"},
    };
    std::string source = "wait 1\n";
    for (const Bad& c : cases) source += std::string(c.line) + "\n";
    const Script s = parse_script(source);
    // The loop below indexes errors by case, so the counts must agree before it runs.
    ASSERT_EQ(s.errors.size(), std::size(cases));
    EXPECT_EQ(s.commands.size(), 1u) << "the good line";
    for (size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(s.errors[i].line, static_cast<int>(i) + 2) << cases[i].line;
        EXPECT_NE(s.errors[i].message.find(cases[i].message), std::string::npos)
            << cases[i].line << ": " << s.errors[i].message;
    }
}

}  // namespace
}  // namespace orvane
