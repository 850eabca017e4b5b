/*
 * Checks the two conversions used for the preview mode: text to a window handle, and a reported
 * width or height to a usable one. The handle parser is driven by a table that pairs texts with a
 * number or a refusal. The extent function is checked at the edges of the signed 32-bit range.
 */
#include "command_line/preview_handle.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

using horavelle_windows::command_line::parse_preview_handle;
using horavelle_windows::command_line::preview_extent;

// A refused text is nullopt, which keeps it apart from the valid handle 0.
struct HandleCase {
    std::string text;
    std::optional<std::uint64_t> expected;
};

// Printable ASCII as it is, every other byte as \xNN: the name of a test case.
void PrintTo(const HandleCase& c, std::ostream* out) {
    // Indexed by one half of a byte at a time: 0xc2 gives entries 12 and 2, printed as \xc2.
    static constexpr char hex[] = "0123456789abcdef";
    *out << "'";
    for (const char ch : c.text) {
        // Where char is signed, a byte such as 0xc2 is negative, and shifting it unconverted would
        // index before the table.
        const auto byte = static_cast<unsigned char>(ch);
        if (byte >= 0x20 && byte < 0x7f) {
            *out << ch;
        } else {
            *out << "\\x" << hex[byte >> 4] << hex[byte & 15];
        }
    }
    *out << "'";
}

class PreviewHandle : public testing::TestWithParam<HandleCase> {};

TEST_P(PreviewHandle, ReadsAnUnsignedDecimalNumber) {
    EXPECT_EQ(parse_preview_handle(GetParam().text), GetParam().expected);
}

// White space around the number is dropped, including Unicode spaces such as U+00A0 and U+3000,
// and a single plus is allowed. The largest accepted value is 2^64 - 1; one more is refused and
// does not wrap to 0. The last text is built with an explicit length so that its NUL byte is kept,
// and its literal is split because \02 would be read as one octal escape.
INSTANTIATE_TEST_SUITE_P(
    Texts, PreviewHandle,
    testing::Values(HandleCase{"123456", 123456}, HandleCase{"0", 0}, HandleCase{" 42 ", 42},
                    HandleCase{"\t42\r\n", 42}, HandleCase{"+42", 42}, HandleCase{"00042", 42},
                    HandleCase{"\u00a0" "42\u3000", 42}, HandleCase{"\u2028+7\u0085", 7},
                    HandleCase{"18446744073709551615", 18446744073709551615ULL},
                    // Refused.
                    HandleCase{"18446744073709551616", std::nullopt},
                    HandleCase{"99999999999999999999", std::nullopt}, HandleCase{"", std::nullopt},
                    HandleCase{"   ", std::nullopt}, HandleCase{"+", std::nullopt}, HandleCase{"-", std::nullopt},
                    HandleCase{"-5", std::nullopt}, HandleCase{"++5", std::nullopt},
                    HandleCase{"abc", std::nullopt}, HandleCase{"0x1f", std::nullopt},
                    HandleCase{"4 2", std::nullopt}, HandleCase{"42 x", std::nullopt},
                    HandleCase{"\xc2", std::nullopt}, HandleCase{"42\xe2\x80", std::nullopt},
                    HandleCase{std::string("4\0" "2", 3), std::nullopt}));

// From 0x80000000 on, a value is negative when read as signed 32 bits (0xffffffff is -1), and it
// becomes 1 just as 0 does.
TEST(PreviewExtent, IsAtLeastOneAndPositiveAsASigned32BitNumber) {
    EXPECT_EQ(preview_extent(0), 1u);
    EXPECT_EQ(preview_extent(1), 1u);
    EXPECT_EQ(preview_extent(152), 152u);
    EXPECT_EQ(preview_extent(0x7fffffffu), 0x7fffffffu);
    EXPECT_EQ(preview_extent(0x80000000u), 1u);
    EXPECT_EQ(preview_extent(0xffffffffu), 1u);
}

}  // namespace
