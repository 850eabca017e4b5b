#include "command_line/mode.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

namespace {

using horavelle_windows::command_line::choose_mode;
using horavelle_windows::command_line::Mode;
using horavelle_windows::command_line::mode_name;

// One command line without the program name, and the mode it must select.
struct ModeCase {
    std::vector<std::string> arguments;
    Mode expected;
};

// GoogleTest finds this by argument-dependent lookup and uses it to describe a parameter, for
// example [ '/p' '123456' ] followed by the mode's name.
void PrintTo(const ModeCase& c, std::ostream* out) {
    *out << "[";
    for (const auto& a : c.arguments) *out << " '" << a << "'";
    *out << " ] -> " << mode_name(c.expected);
}

class ChooseMode : public testing::TestWithParam<ModeCase> {};

// The paths that "exist" for these cases.
const std::set<std::string> existing{"face.SVG", "notes.txt", "folder", "/s.txt"};

// The names of the modes are compared instead of the enum values, so a failure shows words.
TEST_P(ChooseMode, PicksTheMode) {
    const auto& c = GetParam();
    // The lookup is exact and case-sensitive: face.SVG is found, face.Svg is not.
    const auto exists = [](const std::string& path) { return existing.contains(path); };
    EXPECT_EQ(mode_name(choose_mode(c.arguments, exists)), mode_name(c.expected));
}

// The three spellings of one name show the rule. face.svg is a face file by its extension although
// it is not in the set, face.SVG only because it is in the set, and face.Svg, which is neither,
// falls back to the screen saver. Likewise /s alone is a switch, but /s.txt is an existing path.
// Arguments after the first do not change the mode: movie.swf followed by /s is still a face file.
INSTANTIATE_TEST_SUITE_P(
    CommandLines, ChooseMode,
    testing::Values(
        ModeCase{{}, Mode::Screensaver}, ModeCase{{"/s"}, Mode::Screensaver}, ModeCase{{"/S"}, Mode::Screensaver},
        ModeCase{{"-s"}, Mode::Screensaver}, ModeCase{{"/s:anything"}, Mode::Screensaver},
        ModeCase{{"/s", "--size", "75"}, Mode::Screensaver},
        // Neither a switch nor a face file: the screen saver.
        ModeCase{{"/x"}, Mode::Screensaver}, ModeCase{{"--size", "75"}, Mode::Screensaver},
        ModeCase{{""}, Mode::Screensaver}, ModeCase{{"/sx"}, Mode::Screensaver},
        ModeCase{{"s"}, Mode::Screensaver}, ModeCase{{"face.Svg"}, Mode::Screensaver},
        // The Kelvin sign lowers to 'k' but is no switch letter.
        ModeCase{{"/\u212a"}, Mode::Screensaver},
        ModeCase{{"/c"}, Mode::SettingsDialog}, ModeCase{{"/C"}, Mode::SettingsDialog},
        ModeCase{{"-c"}, Mode::SettingsDialog}, ModeCase{{"/c:4711"}, Mode::SettingsDialog},
        ModeCase{{"/c", "--size", "75"}, Mode::SettingsDialog},
        ModeCase{{"/p", "123456"}, Mode::Preview}, ModeCase{{"-P"}, Mode::Preview},
        ModeCase{{"/p:123456"}, Mode::Preview},
        // A face file by its extension as typed, existing or not.
        ModeCase{{"face.svg"}, Mode::FaceFile}, ModeCase{{"movie.swf", "/s"}, Mode::FaceFile},
        ModeCase{{".svg"}, Mode::FaceFile}, ModeCase{{"/s.svg"}, Mode::FaceFile},
        // Any other existing path, even one that starts like a switch.
        ModeCase{{"face.SVG"}, Mode::FaceFile}, ModeCase{{"notes.txt"}, Mode::FaceFile},
        ModeCase{{"folder"}, Mode::FaceFile}, ModeCase{{"/s.txt"}, Mode::FaceFile}));

// Uses the overload without an exists function, which has to consult the real file system. A
// folder counts as an existing path just as a file does.
TEST(ChooseModeOnDisk, AskTheFileSystemForOtherNames) {
    const auto folder = std::filesystem::path(testing::TempDir()) / "horavelle-mode-test";
    std::filesystem::create_directories(folder);
    const auto file = (folder / "notes.txt").string();
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // choose_mode looks for it.
    std::ofstream(file) << "text";
    const auto missing = (folder / "missing.txt").string();

    EXPECT_EQ(choose_mode(std::vector<std::string>{file}), Mode::FaceFile);
    EXPECT_EQ(choose_mode(std::vector<std::string>{folder.string()}), Mode::FaceFile);
    EXPECT_EQ(choose_mode(std::vector<std::string>{missing}), Mode::Screensaver);
    // Reached even when a check above fails, because EXPECT does not end the test.
    std::filesystem::remove_all(folder);
}

}  // namespace
