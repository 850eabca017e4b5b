/*
 * Checks the text and exit status a program ends with when startup fails. The tests go from the
 * inside out: first the quoting of a message, then the form of each error kind with its quoted
 * message, and last finish, which writes that form to a stream and returns the status. The
 * expected strings follow the style of Rust's Debug output and are compared exactly.
 */
#include "command_line/startup_error.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

using namespace horavelle_windows::command_line;
using horavelle_platform::window::EventLoopError;

TEST(DebugQuoted, EscapesQuotesBackslashesAndEveryControlCharacter) {
    const struct {
        std::string text;
        std::string expected;
    } cases[] = {
        {"plain text", R"("plain text")"},
        {R"(C:\faces\"new".svg)", R"("C:\\faces\\\"new\".svg")"},
        {"a\nb\tc\rd", R"("a\nb\tc\rd")"},
        {std::string("nul\0end", 7), R"("nul\0end")"},
        {"\x1b[2J\x07\x7f", R"("\u{1b}[2J\u{7}\u{7f}")"},
        // C1 controls (CSI, NEL) are escaped; other characters stay as they are.
        {"\u009b" "31m\u0085", R"("\u{9b}31m\u{85}")"},
        {"Zeit \u00e4\u00f6 \u2028 \U0001F570", "\"Zeit \u00e4\u00f6 \u2028 \U0001F570\""},
        // Bytes that are not UTF-8.
        {"a\xff" "b\xc3", R"("a\x{ff}b\x{c3}")"},
        {"\xed\xa0\x80", R"("\x{ed}\x{a0}\x{80}")"},
        {"", R"("")"},
    };
    for (const auto& c : cases) EXPECT_EQ(debug_quoted(c.text), c.expected) << c.expected;
}

TEST(DebugForm, OfBothKindsOfStartupError) {
    EXPECT_EQ(debug_form(OtherIoError{"Unsupported file format: notes.txt. Supported: .svg, .swf, .json"}),
              R"(Custom { kind: Other, error: "Unsupported file format: notes.txt. Supported: .svg, .swf, .json" })");
    EXPECT_EQ(debug_form(EventLoopError{EventLoopError::Kind::NotSupported, "no \"display\""}),
              R"(NotSupported("no \"display\""))");
}

// What `finish` writes to a stream, and the status it gives.
std::pair<int, std::string> finished(const Outcome& outcome) {
    // An unnamed temporary file that disappears when it is closed, so nothing has to be cleaned
    // up.
    std::FILE* stream = std::tmpfile();
    const int status = finish(outcome, stream);
    // Besides going back to the start, this is the repositioning that C requires between writing
    // to a stream and reading from it.
    std::rewind(stream);
    std::string written;
    // c is an int so that a byte 0xff stays distinct from EOF.
    for (int c; (c = std::fgetc(stream)) != EOF;) written += static_cast<char>(c);
    std::fclose(stream);
    return {status, written};
}

// A mode's own status passes through with nothing written, even when it is 1. An error also gives
// 1, but with one line that starts with Error: and ends in a line feed.
TEST(Finish, GivesTheModesStatusOrWritesTheErrorAndGivesOne) {
    EXPECT_EQ(finished(Outcome{0}), std::make_pair(0, std::string()));
    EXPECT_EQ(finished(Outcome{1}), std::make_pair(1, std::string()));
    EXPECT_EQ(finished(std::unexpected(StartupError{OtherIoError{"bad \\ name"}})),
              std::make_pair(1, std::string(R"(Error: Custom { kind: Other, error: "bad \\ name" })") + "\n"));
    EXPECT_EQ(finished(std::unexpected(StartupError{EventLoopError{EventLoopError::Kind::Os, "gone"}})),
              std::make_pair(1, std::string("Error: Os(\"gone\")\n")));
}

}  // namespace
