// The PC keyboard, once for the emulator, its tools and its tests: each key
// by the code the scancode decoder hands on (its set 1 make code; the
// extended keys 96 and up), the name the X server gives its key symbol, and
// what it types on a US layout without and with Shift.
#pragma once

#include <cstdint>
#include <string_view>

namespace orvane {

struct PcKey {
    int32_t code;
    const char* name;
    char plain;    // 0: types nothing
    char shifted;  // 0: types nothing
};

inline constexpr PcKey pc_keys[] = {
    {0x01, "Escape", 0, 0},         {0x02, "1", '1', '!'},          {0x03, "2", '2', '@'},
    {0x04, "3", '3', '#'},          {0x05, "4", '4', '$'},          {0x06, "5", '5', '%'},
    {0x07, "6", '6', '^'},          {0x08, "7", '7', '&'},          {0x09, "8", '8', '*'},
    {0x0A, "9", '9', '('},          {0x0B, "0", '0', ')'},          {0x0C, "minus", '-', '_'},
    {0x0D, "equal", '=', '+'},      {0x0E, "BackSpace", 0, 0},      {0x0F, "Tab", '\t', 0},
    {0x10, "q", 'q', 'Q'},          {0x11, "w", 'w', 'W'},          {0x12, "e", 'e', 'E'},
    {0x13, "r", 'r', 'R'},          {0x14, "t", 't', 'T'},          {0x15, "y", 'y', 'Y'},
    {0x16, "u", 'u', 'U'},          {0x17, "i", 'i', 'I'},          {0x18, "o", 'o', 'O'},
    {0x19, "p", 'p', 'P'},          {0x1A, "bracketleft", '[', '{'}, {0x1B, "bracketright", ']', '}'},
    {0x1C, "Return", '\n', 0},      {0x1D, "Control_L", 0, 0},      {0x1E, "a", 'a', 'A'},
    {0x1F, "s", 's', 'S'},          {0x20, "d", 'd', 'D'},          {0x21, "f", 'f', 'F'},
    {0x22, "g", 'g', 'G'},          {0x23, "h", 'h', 'H'},          {0x24, "j", 'j', 'J'},
    {0x25, "k", 'k', 'K'},          {0x26, "l", 'l', 'L'},          {0x27, "semicolon", ';', ':'},
    {0x28, "apostrophe", '\'', '"'}, {0x29, "grave", '`', '~'},     {0x2A, "Shift_L", 0, 0},
    {0x2B, "backslash", '\\', '|'}, {0x2C, "z", 'z', 'Z'},          {0x2D, "x", 'x', 'X'},
    {0x2E, "c", 'c', 'C'},          {0x2F, "v", 'v', 'V'},          {0x30, "b", 'b', 'B'},
    {0x31, "n", 'n', 'N'},          {0x32, "m", 'm', 'M'},          {0x33, "comma", ',', '<'},
    {0x34, "period", '.', '>'},     {0x35, "slash", '/', '?'},      {0x36, "Shift_R", 0, 0},
    {0x37, "KP_Multiply", 0, 0},    {0x38, "Alt_L", 0, 0},          {0x39, "space", ' ', ' '},
    {0x3A, "Caps_Lock", 0, 0},      {0x3B, "F1", 0, 0},             {0x3C, "F2", 0, 0},
    {0x3D, "F3", 0, 0},             {0x3E, "F4", 0, 0},             {0x3F, "F5", 0, 0},
    {0x40, "F6", 0, 0},             {0x41, "F7", 0, 0},             {0x42, "F8", 0, 0},
    {0x43, "F9", 0, 0},             {0x44, "F10", 0, 0},            {0x45, "Num_Lock", 0, 0},
    {0x46, "Scroll_Lock", 0, 0},    {0x47, "KP_7", 0, 0},           {0x48, "KP_8", 0, 0},
    {0x49, "KP_9", 0, 0},           {0x4A, "KP_Subtract", 0, 0},    {0x4B, "KP_4", 0, 0},
    {0x4C, "KP_5", 0, 0},           {0x4D, "KP_6", 0, 0},           {0x4E, "KP_Add", 0, 0},
    {0x4F, "KP_1", 0, 0},           {0x50, "KP_2", 0, 0},           {0x51, "KP_3", 0, 0},
    {0x52, "KP_0", 0, 0},           {0x53, "KP_Decimal", 0, 0},     {0x56, "less", 0, 0},
    {0x57, "F11", 0, 0},            {0x58, "F12", 0, 0},            {96, "KP_Enter", 0, 0},
    {97, "Control_R", 0, 0},        {98, "KP_Divide", 0, 0},        {99, "Print", 0, 0},
    {100, "Alt_R", 0, 0},           {102, "Home", 0, 0},            {103, "Up", 0, 0},
    {104, "Prior", 0, 0},           {105, "Left", 0, 0},            {106, "Right", 0, 0},
    {107, "End", 0, 0},             {108, "Down", 0, 0},            {109, "Next", 0, 0},
    {110, "Insert", 0, 0},          {111, "Delete", 0, 0},          {112, "Super_L", 0, 0},
    {113, "Super_R", 0, 0},         {114, "Menu", 0, 0},
};

// A key's code by its name, for tables built at compile time: a name that
// is not in the table stops the build.
consteval int32_t pc_code(std::string_view name) {
    for (const PcKey& k : pc_keys)
        if (name == k.name) return k.code;
    throw "no PC key of that name";
}

// The key of a name or of a code; null when there is none.
const PcKey* pc_key_named(std::string_view name);
const PcKey* pc_key_with_code(int32_t code);

// The key that types `c` on a US layout and whether Shift goes with it (the
// key alone is preferred); null for a character no key types.
const PcKey* pc_key_typing(char c, bool& shifted);

}  // namespace orvane
