// The host's printer, reset before and after each test and pointed at files
// of the test's own.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "files/printer.h"
#include "sam/settings.h"
#include "test_support.h"

namespace orvane::test {

// The status bits a waiting program looks at, and their value when the
// printer takes a byte.
constexpr int STATUS_MASK = 0x88;
constexpr int READY = 0x80;

inline size_t count_lines(const std::string& text) {
    size_t n = 0;
    for (char c : text) n += c == '\n';
    return n;
}

class PrinterTest : public ::testing::Test {
protected:
    void SetUp() override { biosprint(PRINTER_INIT, 0, 0); }
    void TearDown() override {
        biosprint(PRINTER_INIT, 0, 0);
        settings.printer = Settings{}.printer;
    }
    static void use(const std::string& path) {
        settings.printer = path;
        biosprint(PRINTER_INIT, 0, 0);
    }
    TempDir dir;
};

}  // namespace orvane::test
