/*
 * Exercises registry keys from both ends: creating, opening, changing and reading them through
 * RegistryKey, and parsing the text format beneath them through parse_reg_file. Tests that touch
 * files pass a temporary folder to current_user, so the user's own settings play no part. Some
 * write the settings file by hand first or compare its text afterwards, which pins the format on
 * disk as well as the calls. Failures of keys and values are told apart by their Windows error
 * codes. The settings folder test instead depends on the process environment, which ScopedVariable
 * changes for one case and then puts back.
 */
#include "horavelle_platform/registry.hpp"
#include "reg_file.hpp"

#include "support/log_capture.hpp"
#include "support/temp_folder.hpp"
#include "support/text_files.hpp"

#include <gtest/gtest.h>

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

namespace {

using namespace horavelle_platform::registry;
namespace fs = std::filesystem;

using horavelle_test::TempFolder;
using horavelle_test::read_text;
using horavelle_test::write_text;

// The folder is empty, so opening must fail instead of creating the key. The full message is
// pinned along with the code, including the error number at its end.
TEST(RegistryKey, MissingKeyIsNotFound) {
    TempFolder folder;
    auto root = RegistryKey::current_user(folder.path());
    auto key = root.open_subkey("Software\\Horavelle\\Pellax");
    ASSERT_FALSE(key);
    EXPECT_EQ(key.error().code, ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(key.error().message(), "The system cannot find the file specified. (os error 2)");
}

TEST(RegistryKey, CreateSetQueryDeleteRoundTrip) {
    TempFolder folder;
    // Neither "deep" nor "horavelle" exists yet, so create_subkey has to make the missing parent
    // folders too.
    auto root = RegistryKey::current_user(folder.path() / "deep" / "horavelle");
    auto created = root.create_subkey("Software\\Horavelle\\Pellax");
    ASSERT_TRUE(created) << created.error().message();
    EXPECT_EQ(created->second, REG_CREATED_NEW_KEY);
    // The same call reports through its second member whether the key was new, so a repeat must
    // open the existing key and not start it afresh.
    EXPECT_EQ(root.create_subkey("Software\\Horavelle\\Pellax")->second, REG_OPENED_EXISTING_KEY);
    const RegistryKey& key = created->first;
    EXPECT_EQ(key.file(), folder.path() / "deep" / "horavelle" / "Pellax.reg");

    ASSERT_TRUE(key.set_dword_value("size", 75));
    ASSERT_TRUE(key.set_string_value("color", "#123456"));
    auto size = key.query_value("size");
    ASSERT_TRUE(size);
    EXPECT_EQ(size->vtype, REG_DWORD);
    // 75 is 0x4b, stored little-endian in four bytes, lowest byte first.
    EXPECT_EQ(size->bytes, (std::vector<std::uint8_t>{0x4b, 0, 0, 0}));
    auto color = key.query_value("color");
    ASSERT_TRUE(color);
    EXPECT_EQ(color->vtype, REG_SZ);
    // Seven characters and the closing NUL make eight UTF-16 units of two bytes each, hence 16.
    EXPECT_EQ(color->bytes.size(), 16u);
    EXPECT_EQ(color->to_string().value(), "#123456");

    // Compares the whole file, which fixes the header, the blank line, the order in which the
    // values were set and the eight hex digits of a dword.
    EXPECT_EQ(read_text(key.file()),
              "Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\Software\\Horavelle\\Pellax]\n"
              "\"size\"=dword:0000004b\n\"color\"=\"#123456\"\n");

    ASSERT_TRUE(key.delete_value("size"));
    // Deleting a value that is already gone is an error, not a silent success.
    EXPECT_EQ(key.delete_value("size").error().code, ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(key.query_value("size").error().code, ERROR_FILE_NOT_FOUND);
    // Removing a value leaves the key itself in place, so it can still be opened.
    EXPECT_TRUE(root.open_subkey("Software\\Horavelle\\Pellax"));
}

// Bytes must come back untouched even where they don't fit their type: a REG_SZ of odd length or
// without a NUL, a REG_DWORD of two bytes. Names are covered too, with a quote, a backslash and
// the empty name of the default value.
TEST(RegistryKey, EveryValueTypeKeepsItsBytes) {
    TempFolder folder;
    auto root = RegistryKey::current_user(folder.path());
    auto key = root.create_subkey("Software\\Horavelle\\Face")->first;
    const std::vector<std::pair<std::string, RegistryValue>> values = {
        {"big", {{0, 0, 0, 0x4b}, REG_DWORD_BIG_ENDIAN}},
        {"multi", {utf16_with_nul("a\0b"), REG_MULTI_SZ}},
        {"odd", {{0x41, 0, 0x42}, REG_SZ}},
        {"nonul", {{0x41, 0}, REG_SZ}},
        {"expand", {utf16_with_nul("%COLOR%"), REG_EXPAND_SZ}},
        {"bin", {{1, 2, 255}, REG_BINARY}},
        {"short", {{1, 2}, REG_DWORD}},
        {"qword", {{1, 2, 3, 4, 5, 6, 7, 8}, REG_QWORD}},
        {"empty", {{}, REG_NONE}},
        {"quote\"back\\slash", {utf16_with_nul("line\nbreak \"q\" \\"), REG_SZ}},
        {"", {utf16_with_nul("default"), REG_SZ}},
        {"unicode", {utf16_with_nul("\xc3\xa9\xf0\x9f\x95\x90"), REG_SZ}},
    };
    // All values are set before the first is read back, so each save must also carry over those
    // set earlier.
    for (const auto& [name, value] : values) ASSERT_TRUE(key.set_value(name, value)) << name;
    for (const auto& [name, value] : values) {
        auto read = key.query_value(name);
        ASSERT_TRUE(read) << name;
        EXPECT_EQ(*read, value) << name;
    }
    auto names = key.value_names();
    ASSERT_TRUE(names);
    // Matching counts show that no value was lost or merged with another, the one with the empty
    // name included.
    EXPECT_EQ(names->size(), values.size());
}

// Sets or unsets an environment variable for one scope.
class ScopedVariable {
public:
    // A null value unsets the variable, while "" sets it to empty. The old value is copied before
    // the change because the pointer from getenv may not survive setenv. Only the pointer to the
    // name is kept, so the name must outlive this object.
    ScopedVariable(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        value ? ::setenv(name, value, 1) : ::unsetenv(name);
    }
    ~ScopedVariable() { old_ ? ::setenv(name_, old_->c_str(), 1) : ::unsetenv(name_); }
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
    const char* name_;
    // Empty when the variable was not set at all, which lets the destructor tell that apart from
    // one set to "".
    std::optional<std::string> old_;
};

TEST(RegistryKey, SettingsFolderFollowsTheXdgRules) {
    const passwd* account = ::getpwuid(::getuid());
    ASSERT_NE(account, nullptr);
    // Copied into a path at once, since getpwuid returns static storage that a later call may
    // overwrite.
    const fs::path account_home = account->pw_dir;
    struct Case {
        // Null here and in home stands for an unset variable, as ScopedVariable takes it.
        const char* config_home;
        const char* home;
        fs::path folder;
    };
    const Case cases[] = {
        {nullptr, "/home/someone", "/home/someone/.config/horavelle"},
        {"/etc/xdg-user", "/home/someone", "/etc/xdg-user/horavelle"},
        // Unset, empty or relative: the account's home folder, never the root folder.
        {nullptr, nullptr, account_home / ".config" / "horavelle"},
        {nullptr, "", account_home / ".config" / "horavelle"},
        {nullptr, "relative", account_home / ".config" / "horavelle"},
        {"relative", nullptr, account_home / ".config" / "horavelle"},
    };
    for (const Case& c : cases) {
        ScopedVariable config("XDG_CONFIG_HOME", c.config_home);
        ScopedVariable home("HOME", c.home);
        // Called without a folder, current_user must work it out from the environment, so this has
        // to run while both variables are in scope.
        EXPECT_EQ(RegistryKey::current_user().folder(), c.folder)
            << (c.config_home ? c.config_home : "(unset)") << ", " << (c.home ? c.home : "(unset)");
    }
}

// hex(c) is type 12, one above REG_QWORD at 11. The key still opens; the refusal comes only when
// the value is queried.
TEST(RegistryKey, ValueTypeAboveQwordIsRefused) {
    TempFolder folder;
    write_text(folder.path() / "F.reg",
               "Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\Software\\Horavelle\\F]\n"
               "\"x\"=hex(c):01\n");
    auto key = RegistryKey::current_user(folder.path()).open_subkey("Software\\Horavelle\\F");
    ASSERT_TRUE(key);
    EXPECT_EQ(key->query_value("x").error().code, ERROR_BAD_FILE_TYPE);
}

TEST(RegistryKey, KeyNamesMustBeSingleFileNames) {
    TempFolder folder;
    auto root = RegistryKey::current_user(folder.path());
    for (const char* name : {"Software\\Horavelle\\..", "Software\\Horavelle\\a/b", "Software\\Horavelle\\."}) {
        EXPECT_EQ(root.create_subkey(name).error().code, ERROR_INVALID_NAME) << name;
    }
    // The explicit length of 22 counts the NUL inside the name; without it the string would end at
    // "a", which is a valid name.
    EXPECT_EQ(root.create_subkey(std::string("Software\\Horavelle\\a\0b", 22)).error().code, ERROR_INVALID_NAME);
    EXPECT_EQ(root.create_subkey("Software\\Other\\x").error().code, ERROR_ACCESS_DENIED);
    // A refused name must leave nothing behind, neither a file nor a folder.
    EXPECT_TRUE(fs::is_empty(folder.path()));
}

TEST(RegistryKey, UnreadableFileIsMovedAsideNeverOverwritten) {
    TempFolder folder;
    const fs::path file = folder.path() / "Pellax.reg";
    write_text(file, "this is not a registry file\n");
    auto root = RegistryKey::current_user(folder.path());

    auto opened = root.open_subkey("Software\\Horavelle\\Pellax");
    // Opening succeeds although the file can't be parsed; the error shows up on reading or setting
    // a value, and the refused change leaves the text as it was.
    ASSERT_TRUE(opened);
    EXPECT_EQ(opened->query_value("size").error().code, ERROR_BADDB);
    EXPECT_EQ(opened->set_dword_value("size", 1).error().code, ERROR_BADDB);
    EXPECT_EQ(read_text(file), "this is not a registry file\n");

    // Capturing starts only here, so the single warning expected below belongs to create_subkey.
    horavelle_test::LogCapture capture;
    auto created = root.create_subkey("Software\\Horavelle\\Pellax");
    ASSERT_TRUE(created);
    EXPECT_EQ(created->second, REG_CREATED_NEW_KEY);
    // The += appends to the file name without a separator, giving Pellax.reg.bad.
    EXPECT_EQ(read_text(fs::path(file) += ".bad"), "this is not a registry file\n");
    ASSERT_EQ(capture.messages().size(), 1u);
    EXPECT_EQ(capture.messages()[0].level, horavelle_platform::log::Level::Warn);
    EXPECT_TRUE(capture.texts()[0].starts_with("Settings file ")) << capture.texts()[0];
    EXPECT_TRUE(created->first.set_dword_value("size", 60));
}

// Covers a byte order mark, CRLF line ends, a comment and a hex value continued over two lines,
// whose four and four bytes join into eight. The @ line is the default value, found under the
// empty name.
TEST(RegFile, ParsesWhatEditorsWrite) {
    auto parsed = parse_reg_file(
        "\xEF\xBB\xBFWindows Registry Editor Version 5.00\r\n\r\n"
        "; a comment\r\n"
        "[HKEY_CURRENT_USER\\Software\\Horavelle\\Pellax]\r\n"
        "\"color\"=\"#00ff00\"\r\n"
        "\"m\"=hex(7):23,00,30,00,\\\r\n"
        "  00,00,00,00\r\n"
        "@=dword:00000001\r\n");
    ASSERT_TRUE(parsed) << parsed.error();
    EXPECT_EQ(parsed->key_path, "HKEY_CURRENT_USER\\Software\\Horavelle\\Pellax");
    ASSERT_EQ(parsed->values.size(), 3u);
    EXPECT_EQ(parsed->find("m")->bytes, (std::vector<std::uint8_t>{0x23, 0, 0x30, 0, 0, 0, 0, 0}));
    EXPECT_EQ(parsed->find("")->vtype, REG_DWORD);
}

TEST(RegFile, BrokenLinesCostOnlyTheirValues) {
    // Every case is followed by a good value "b", which survives unless it falls into a
    // second key. No header at all refuses the whole file.
    const char* head = "Windows Registry Editor Version 5.00\n[K]\n";
    const std::string good = "\"b\"=dword:00000001\n";
    struct Case {
        std::string text;
        std::optional<std::vector<std::size_t>> skipped;  // none: the file is refused
        std::vector<std::string> kept;
    };
    const Case cases[] = {
        {"", std::nullopt, {}},
        {"REGEDIT9\n" + good, std::nullopt, {}},
        {std::string(head) + "\"a\"=dword:1\n" + good, {{3}}, {"b"}},
        {std::string(head) + "\"a\"=dword:0000000g\n" + good, {{3}}, {"b"}},
        {std::string(head) + "\"a\"=hex:1,2\n" + good, {{3}}, {"b"}},
        {std::string(head) + "\"a\"=hex:01,\n" + good, {{3}}, {"b"}},
        {std::string(head) + "\"a\"=hex(zz):01\n" + good, {{3}}, {"b"}},
        {std::string(head) + "\"a\"=\"unterminated\n" + good, {{3}}, {"b"}},
        {std::string(head) + "\"a\"=\"x\" junk\n" + good, {{3}}, {"b"}},
        {std::string(head) + "\"a\"=\"x\"\n\"a\"=\"y\"\n" + good, {{4}}, {"a", "b"}},
        {std::string(head) + "a=\"x\"\n" + good, {{3}}, {"b"}},
        {std::string(head) + "\"a\"=-\n" + good, {{3}}, {"b"}},
        // A continued hex value is one line for what it costs.
        {std::string(head) + "\"a\"=hex:01,\\\n  zz\n" + good, {{3}}, {"b"}},
        // A stray backslash does not take the next value with it.
        {std::string(head) + "\"a\"=hex:01,02\\\n" + good, {{3}}, {"b"}},
        {std::string(head) + "[Second]\n" + good, {{3, 4}}, {}},
        {"Windows Registry Editor Version 5.00\n\"a\"=\"x\"\n[K]\n" + good, {{2}}, {"b"}},
    };
    for (const Case& c : cases) {
        auto parsed = parse_reg_file(c.text);
        if (!c.skipped) {
            EXPECT_FALSE(parsed) << c.text;
            continue;
        }
        // The parse error is streamed only if the assertion fails, so it is not touched after a
        // good parse.
        ASSERT_TRUE(parsed) << c.text << parsed.error();
        std::vector<std::size_t> lines;
        for (const SkippedLine& skipped : parsed->skipped) lines.push_back(skipped.line);
        EXPECT_EQ(lines, *c.skipped) << c.text;
        EXPECT_FALSE(parsed->whole());
        std::vector<std::string> names;
        for (const auto& [name, value] : parsed->values) names.push_back(name);
        EXPECT_EQ(names, c.kept) << c.text;
    }
    // The "x" before any key is skipped and does not claim the name, so "y" is the first "a"
    // inside the key and wins over "z".
    EXPECT_EQ(parse_reg_file("Windows Registry Editor Version 5.00\n\"a\"=\"x\"\n[K]\n\"a\"=\"y\"\n"
                             "\"a\"=\"z\"\n")
                  ->find("a")
                  ->to_string()
                  .value(),
              "y");
}

// Text comes back as it is stored: spaces stay and %COLOR% is not expanded. In a REG_MULTI_SZ the
// NULs between strings become newlines and the closing ones vanish, so a, NUL, b, NUL, NUL gives
// "a\nb". Types that hold no text are refused, but a REG_SZ without bytes is an empty string.
TEST(RegistryValue, ToString) {
    struct Case {
        RegistryValue value;
        // Holds either the text or the bare error code, which is compared with the code of the
        // error returned.
        std::expected<std::string, std::uint32_t> expected;
    };
    const Case cases[] = {
        {{utf16_with_nul(" #00FF00 "), REG_SZ}, " #00FF00 "},
        {{utf16_with_nul("%COLOR%"), REG_EXPAND_SZ}, "%COLOR%"},
        {{{'#', 0, '0', 0, 0, 0, 0, 0}, REG_MULTI_SZ}, "#0"},
        {{{'a', 0, 0, 0, 'b', 0, 0, 0, 0, 0}, REG_MULTI_SZ}, "a\nb"},
        {{{'a', 0, 'b'}, REG_SZ}, "a"},                    // odd last byte left out
        {{{0x00, 0xD8, 'x', 0}, REG_SZ}, "\xEF\xBF\xBDx"},  // unpaired surrogate
        {{{1, 0, 0, 0}, REG_DWORD}, std::unexpected(ERROR_BAD_FILE_TYPE)},
        {{{}, REG_BINARY}, std::unexpected(ERROR_BAD_FILE_TYPE)},
        {{{}, REG_SZ}, ""},
    };
    for (const Case& c : cases) {
        auto got = c.value.to_string();
        if (c.expected) {
            ASSERT_TRUE(got);
            EXPECT_EQ(*got, *c.expected);
        } else {
            ASSERT_FALSE(got);
            EXPECT_EQ(got.error().code, c.expected.error());
        }
    }
}

}  // namespace
