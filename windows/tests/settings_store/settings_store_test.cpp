/*
 * Drives load_face_settings and save_face_settings against a registry root backed by a new folder
 * under /tmp for each test. Tests either store raw registry values through key() and compare the
 * typed map that loads, or save a map and inspect the values and file it leaves. The shared table
 * decides which names count as options and what kind and range each has. A stored value that does
 * not fit its option loads as absent, not as the option's default.
 */
#include "settings_store/settings_store.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

using namespace horavelle_core::settings;
using namespace horavelle_platform::registry;
using namespace horavelle_windows::settings_store;
namespace fs = std::filesystem;

// The two numbers after size's default are its inclusive limits as used here: 75 loads, while 120
// and -1 do not. No case expects the default 90 back, so a load that filled in defaults would
// fail.
const OptionSpec table[] = {
    {"backgroundcolor", "Background", OptionValue::color({0, 0, 0})},
    {"seconds", "Seconds", OptionValue::boolean(true)},
    {"color", "Beads", OptionValue::color({255, 0, 0})},
    {"format", "Hours", OptionValue::time_format(HourFormat::Auto)},
    {"size", "Size", OptionValue::number(90), 50, 100},
};

class SettingsStore : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp overwrites the X's in place, so this has to be a writable array and not a
        // pointer to a literal.
        char pattern[] = "/tmp/horavelle-store-XXXXXX";
        folder_ = ::mkdtemp(pattern);
        root_ = RegistryKey::current_user(folder_);
    }
    // GoogleTest runs this even after a failed ASSERT in the test body, so the folder goes away
    // either way.
    void TearDown() override { fs::remove_all(folder_); }

    // Asks for the key to be created, so tests that need it missing do not call this.
    RegistryKey key() { return root_.create_subkey("Software\\Horavelle\\Pellax")->first; }
    // Gives the raw text, past the registry layer; a file that cannot be opened gives an empty
    // string.
    std::string file_text() {
        std::ifstream in(folder_ / "Pellax.reg");
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    fs::path folder_;
    RegistryKey root_ = RegistryKey::current_user("/nonexistent");
};

TEST_F(SettingsStore, MissingKeyGivesEmptyMap) {
    EXPECT_TRUE(load_face_settings("Pellax", table, root_).empty());
    // A name that cannot be a face loads as empty without an error, whereas saving under it
    // reports ERROR_INVALID_NAME.
    EXPECT_TRUE(load_face_settings("..", table, root_).empty());
}

TEST_F(SettingsStore, ReadsEachStoredFormOrLeavesTheOptionAbsent) {
    struct Case {
        const char* option;
        RegistryValue stored;
        std::optional<OptionValue> expected;
    };
    // A number needs exactly four bytes: 4b 00 00 00 is 75 as REG_DWORD, 00 00 00 4b is 75 as
    // big-endian, and three or five bytes give nothing. For a boolean, 7 counts as true. Text is
    // trimmed, and a REG_MULTI_SZ yields a color with one string but not with a second one after
    // it.
    const Case cases[] = {
        {"size", {{75, 0, 0, 0}, REG_DWORD}, OptionValue::number(75)},
        {"size", {{0, 0, 0, 0x4b}, REG_DWORD_BIG_ENDIAN}, OptionValue::number(75)},
        {"size", {{120, 0, 0, 0}, REG_DWORD}, std::nullopt},
        {"size", {{0xff, 0xff, 0xff, 0xff}, REG_DWORD}, std::nullopt},  // -1
        {"size", {{75, 0, 0}, REG_DWORD}, std::nullopt},
        {"size", {{75, 0, 0, 0, 0}, REG_DWORD}, std::nullopt},
        {"size", {utf16_with_nul("75"), REG_SZ}, std::nullopt},
        {"size", {{75, 0, 0, 0, 0, 0, 0, 0}, REG_QWORD}, std::nullopt},
        {"seconds", {{7, 0, 0, 0}, REG_DWORD}, OptionValue::boolean(true)},
        {"seconds", {{0, 0, 0, 0}, REG_DWORD}, OptionValue::boolean(false)},
        {"seconds", {utf16_with_nul("true"), REG_SZ}, std::nullopt},
        {"color", {utf16_with_nul(" #00FF00 "), REG_SZ}, OptionValue::color({0, 255, 0})},
        {"color", {utf16_with_nul("%COLOR%"), REG_EXPAND_SZ}, std::nullopt},
        {"color", {utf16_with_nul("#00ff00"), REG_EXPAND_SZ}, OptionValue::color({0, 255, 0})},
        {"color", {{'#', 0, '0', 0, '0', 0, 'f', 0, 'f', 0, '0', 0, '0', 0, 0, 0, 0, 0}, REG_MULTI_SZ},
         OptionValue::color({0, 255, 0})},
        {"color", {{'#', 0, '1', 0, '2', 0, '3', 0, '4', 0, '5', 0, '6', 0, 0, 0, 'x', 0, 0, 0, 0, 0}, REG_MULTI_SZ},
         std::nullopt},
        {"color", {{1, 0, 0, 0}, REG_DWORD}, std::nullopt},
        // no terminating NUL, and an odd last byte that is left out
        {"color", {{'#', 0, 'f', 0, 'f', 0, '0', 0, '0', 0, '0', 0, '0', 0, 'A'}, REG_SZ}, OptionValue::color({255, 0, 0})},
        {"format", {utf16_with_nul(" 12\t"), REG_SZ}, OptionValue::time_format(HourFormat::Hours12)},
        {"format", {utf16_with_nul("auto"), REG_SZ}, OptionValue::time_format(HourFormat::Auto)},
        {"format", {utf16_with_nul("13"), REG_SZ}, std::nullopt},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(key().set_value(c.option, c.stored));
        SettingsMap loaded = load_face_settings("Pellax", table, root_);
        EXPECT_EQ(loaded.get(c.option), c.expected) << c.option;
        // Removed so that the next case loads with its own value alone.
        ASSERT_TRUE(key().delete_value(c.option));
    }
}

TEST_F(SettingsStore, LongStringIsReadWhole) {
    // The padding makes 3007 characters, which must still trim down to the color.
    std::string text = "#00ff00" + std::string(3000, ' ');
    ASSERT_TRUE(key().set_string_value("color", text));
    EXPECT_EQ(load_face_settings("Pellax", table, root_).color("color"), (Rgb{0, 255, 0}));
}

TEST_F(SettingsStore, SaveWritesTheTableAndDeletesAbsentOptions) {
    // Stored first so that the save, whose map lacks color, has something to delete.
    ASSERT_TRUE(key().set_string_value("color", "#ffffff"));
    ASSERT_TRUE(key().set_string_value("unrelated", "kept"));
    SettingsMap settings;
    settings.insert("backgroundcolor", OptionValue::color({18, 52, 86}));
    settings.insert("seconds", OptionValue::boolean(false));
    settings.insert("size", OptionValue::number(-3));  // written as its bits, refused on reading
    settings.insert("format", OptionValue::time_format(HourFormat::Hours24));
    settings.insert("notanoption", OptionValue::number(1));

    ASSERT_TRUE(save_face_settings("Pellax", table, settings, root_));
    const std::string first = file_text();
    ASSERT_TRUE(save_face_settings("Pellax", table, settings, root_));
    // Saving the same settings again must leave the text unchanged.
    EXPECT_EQ(file_text(), first);

    RegistryKey k = key();
    auto background = k.query_value("backgroundcolor");
    ASSERT_TRUE(background);
    EXPECT_EQ(background->vtype, REG_SZ);
    EXPECT_EQ(background->bytes, utf16_with_nul("#123456"));
    // Seven characters and the NUL, two bytes each.
    EXPECT_EQ(background->bytes.size(), 16u);
    EXPECT_EQ(k.query_value("seconds")->bytes, (std::vector<std::uint8_t>{0, 0, 0, 0}));
    // -3 is 0xfffffffd, lowest byte first.
    EXPECT_EQ(k.query_value("size")->bytes, (std::vector<std::uint8_t>{0xfd, 0xff, 0xff, 0xff}));
    EXPECT_EQ(k.query_value("format")->to_string().value(), "24");
    EXPECT_EQ(k.query_value("color").error().code, ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(k.query_value("unrelated")->to_string().value(), "kept");
    EXPECT_EQ(k.query_value("notanoption").error().code, ERROR_FILE_NOT_FOUND);

    SettingsMap loaded = load_face_settings("Pellax", table, root_);
    EXPECT_EQ(loaded.color("backgroundcolor"), (Rgb{18, 52, 86}));
    EXPECT_EQ(loaded.boolean("seconds"), false);
    EXPECT_EQ(loaded.get("size"), std::nullopt);
    EXPECT_EQ(loaded.time_format("format"), HourFormat::Hours24);
}

TEST_F(SettingsStore, SavingAnEmptyMapIntoNoKeyCreatesIt) {
    // With nothing to write, the save must still leave a file behind.
    ASSERT_TRUE(save_face_settings("Pellax", table, SettingsMap{}, root_));
    EXPECT_TRUE(fs::exists(folder_ / "Pellax.reg"));
    EXPECT_TRUE(load_face_settings("Pellax", table, root_).empty());
}

TEST_F(SettingsStore, SaveFailureIsReported) {
    // The settings folder's place is taken by a file, so the key cannot be made.
    fs::create_directories(folder_);
    std::ofstream(folder_ / "blocked") << "x";
    SettingsMap settings;
    settings.insert("size", OptionValue::number(60));
    auto saved = save_face_settings("Pellax", table, settings, RegistryKey::current_user(folder_ / "blocked" / "h"));
    ASSERT_FALSE(saved);
    // The exact code is left open; the message must end with whichever code was given.
    EXPECT_NE(saved.error().code, ERROR_SUCCESS);
    EXPECT_TRUE(saved.error().message().ends_with(fmt::format("(os error {})", saved.error().code)))
        << saved.error().message();
}

TEST_F(SettingsStore, BadFaceNameNeverEscapesTheFolder) {
    SettingsMap settings;
    settings.insert("size", OptionValue::number(60));
    for (const char* name : {"..", "a/../../x", "."}) {
        auto saved = save_face_settings(name, table, settings, root_);
        ASSERT_FALSE(saved) << name;
        EXPECT_EQ(saved.error().code, ERROR_INVALID_NAME);
    }
    // Refusal comes before anything is created, so not even an empty key file remains.
    EXPECT_TRUE(fs::is_empty(folder_));
}

}  // namespace
