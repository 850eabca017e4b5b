// The command line of the built program: modes, overrides, the preview handle,
// exit statuses and what is written where.
#include "builtin_face/builtin_face.hpp"
#include "program_run.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace horavelle_startup_test;
using namespace std::chrono_literals;

// The line of a message in the log file, without its time stamp.
std::string log_line(const std::string& level, const std::string& target, const std::string& message) {
    std::string padded = level;
    padded.resize(5, ' ');
    return " " + padded + " " + target + "] " + message + "\n";
}

// Runs that end by themselves: their status and what they write.
class EndsByItself : public ProgramTest {};

TEST_F(EndsByItself, PreviewWithoutAHandleLogsAndEndsWithStatusOne) {
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"/p"}, {"/p:123456"}, {"-P"}}) {
        SCOPED_TRACE(arguments.front());
        const auto run = this->run(arguments);
        EXPECT_EQ(run.status, 1);
        EXPECT_NE(run.log.find(log_line("ERROR", "horavelle_windows", "Preview mode requires window handle")),
                  std::string::npos)
            << run.log;
        EXPECT_EQ(run.log.find("Update interval"), std::string::npos) << "no clock is made";
        EXPECT_EQ(run.errors, "");
    }
}

TEST_F(EndsByItself, AFaceFileWithARefusedExtensionIsAStartupError) {
    const struct {
        std::string name;
        std::string quoted;  // the path in the debug form, after the folder
    } cases[] = {
        {"notes.txt", "notes.txt"},
        {"a \"quoted\" \\ name.txt", "a \\\"quoted\\\" \\\\ name.txt"},
        // A terminal must not see the control codes in a file name.
        {"bell\a\x1b[2J.txt", "bell\\u{7}\\u{1b}[2J.txt"},
        {"line\nbreak", "line\\nbreak"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.quoted);
        const auto path = folder() / c.name;
        std::ofstream(path) << "not a face";
        const auto run = this->run({path.string()});
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.errors, "Error: Custom { kind: Other, error: \"Unsupported file format: " + folder().string() +
                                  "/" + c.quoted + ". Supported: .svg, .swf, .json\" }\n");
        EXPECT_EQ(run.log.find("Window closed"), std::string::npos);
    }
}

TEST_F(EndsByItself, AFaceThatCannotBeBuiltEndsWithStatusOne) {
    std::ofstream(folder() / "empty.svg").close();
    {
        // Nested far deeper than any drawing may be: refused by the first reading, not by the drawing library.
        std::ofstream deep(folder() / "deep.svg");
        deep << R"(<svg xmlns="http://www.w3.org/2000/svg" width="100" height="100">)";
        for (int i = 0; i < 100'000; ++i) deep << "<g>";
        for (int i = 0; i < 100'000; ++i) deep << "</g>";
        deep << "</svg>";
    }
    const struct {
        std::string argument;
        std::string message;
    } cases[] = {
        {(folder() / "missing.svg").string(), "Renderer creation failed: Failed to load SVG: "},
        {(folder() / "movie.swf").string(), "Renderer creation failed: SWF support requires the `swf` feature\n"},
        {(folder() / "empty.svg").string(), "Renderer creation failed: "},
        {(folder() / "deep.svg").string(),
         "Renderer creation failed: Failed to parse SVG: the document nests elements more than 256 levels below the "
         "root at line 1, column "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.argument);
        const auto run = this->run({c.argument});
        EXPECT_EQ(run.status, 1);
        EXPECT_NE(run.log.find("ERROR horavelle_core::app] " + c.message), std::string::npos) << run.log;
        EXPECT_EQ(run.errors, "");
    }
}

TEST_F(EndsByItself, NoDisplayIsAStartupErrorInTheEventLoopsDebugForm) {
    RunOptions options;
    options.environment["SDL_VIDEODRIVER"] = "x11";
    options.unset = {"DISPLAY"};
    const auto run = this->run({"/s"}, options);
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(run.errors.starts_with("Error: NotSupported(\"SDL could not start its video subsystem: ")) << run.errors;
    EXPECT_TRUE(run.errors.ends_with("\")\n")) << run.errors;
    EXPECT_EQ(run.log.find("Update interval"), std::string::npos);
}

// Without any display SDL also looks for a Wayland one, and libwayland complains
// when it finds no runtime folder: only through the log, as a warning.
TEST_F(EndsByItself, WithoutAnyDisplayOnlyTheStartupErrorIsWrittenUnlessAsked) {
    const struct {
        std::string name;
        std::optional<std::string> filter;
        std::string logged;  // empty: nothing in the log
    } cases[] = {
        {"no filter", std::nullopt, ""},
        {"warnings", "warn", "WARN  wayland] error: XDG_RUNTIME_DIR is invalid or not set in the environment.\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RunOptions options;
        options.unset = {"DISPLAY", "WAYLAND_DISPLAY", "XDG_RUNTIME_DIR", "SDL_VIDEODRIVER"};
        if (c.filter) {
            options.environment["HORAVELLE_LOG"] = *c.filter;
        } else {
            options.unset.push_back("HORAVELLE_LOG");
        }
        const auto run = this->run({"/s"}, options);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.errors, "Error: NotSupported(\"no display to show the clock on (is DISPLAY set?)\")\n");
        if (c.logged.empty()) {
            EXPECT_EQ(run.log, "");
        } else {
            EXPECT_NE(run.log.find(c.logged), std::string::npos) << run.log;
        }
    }
}

TEST_F(EndsByItself, TheSettingsDialogTakesNoOverridesAndFailsWithoutADisplay) {
    RunOptions options;
    options.unset = {"DISPLAY", "WAYLAND_DISPLAY"};
    for (const std::string first : {"/c", "-C", "/c:4711"}) {
        SCOPED_TRACE(first);
        const auto run = this->run({first, "--size", "many"}, options);
        EXPECT_EQ(run.status, 1);
        EXPECT_NE(run.log.find("ERROR horavelle_windows] Cannot show settings dialog: "),
                  std::string::npos)
            << run.log;
        EXPECT_EQ(run.log.find("--size needs"), std::string::npos) << "overrides are not read";
        EXPECT_EQ(run.log.find("Update interval"), std::string::npos) << "no clock is made";
    }
}

// The dialog lives in a module beside the executable; without a usable one the
// mode says so and ends like any dialog that cannot be shown.
TEST_F(EndsByItself, TheSettingsDialogWithoutItsModuleSaysWhy) {
    const struct {
        std::string name;
        std::string module_text;  // none: no module file
        std::string reason;
    } cases[] = {
        {"missing", "", "No such file or directory"},
        {"not a library", std::string(256, 'x'), "invalid ELF header"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto copy = folder() / c.name;
        std::filesystem::create_directories(copy);
        std::filesystem::copy_file(HORAVELLE_PROGRAM, copy / "horavelle");
        const auto module = copy / "horavelle-settings-dialog.so";
        if (!c.module_text.empty()) std::ofstream(module) << c.module_text;
        RunOptions options;
        options.program = (copy / "horavelle").string();
        const auto run = this->run({"/c"}, options);
        EXPECT_EQ(run.status, 1);
        const std::string line =
            "ERROR horavelle_windows] Cannot show settings dialog: cannot open the dialog module " + module.string() + ": ";
        const auto at = run.log.find(line);
        ASSERT_NE(at, std::string::npos) << run.log;
        const auto end = run.log.find('\n', at);
        EXPECT_TRUE(run.log.substr(at, end - at).ends_with(c.reason)) << run.log;
    }
}

TEST_F(EndsByItself, ALogFileThatCannotBeOpenedLeavesTheLogOnTheErrorStream) {
    RunOptions options;
    const auto missing = folder() / "missing" / "log.txt";
    options.environment["HORAVELLE_LOG_FILE"] = missing.string();
    const auto run = this->run({"/p"}, options);
    EXPECT_EQ(run.status, 1);
    const std::string first_line = "Cannot open log file " + missing.string() + ": ";
    ASSERT_TRUE(run.errors.starts_with(first_line)) << run.errors;
    const auto second_line = run.errors.find('\n') + 1;
    EXPECT_NE(run.errors.find(log_line("ERROR", "horavelle_windows", "Preview mode requires window handle"),
                              second_line),
              std::string::npos)
        << run.errors;
    EXPECT_EQ(run.errors.find("Cannot open log file", 1), std::string::npos) << "said once";
}

// The clock modes never load the dialog's toolkit: it is in the dialog's module,
// which only the settings-dialog mode opens.
class ClockLibraries : public ProgramTest {};

TEST_F(ClockLibraries, LeaveTheDialogAndItsToolkitUnloaded) {
    std::string maps;
    RunOptions options;
    options.unset = {"DISPLAY"};
    options.marker = "First frame rendered";
    options.on_marker = [&](pid_t pid) {
        maps = read_file("/proc/" + std::to_string(pid) + "/maps");
        kill(pid, SIGTERM);
    };
    const auto run = this->run({"/s"}, options);
    ASSERT_TRUE(run.marker_seen) << run.log;
    EXPECT_EQ(run.status, 0) << run.log << run.errors;
    EXPECT_NE(maps.find("libSDL2"), std::string::npos) << maps;
    EXPECT_EQ(maps.find("libQt6"), std::string::npos) << maps;
    EXPECT_EQ(maps.find("horavelle-settings-dialog"), std::string::npos) << maps;
}

// Clock modes run until their window is asked to close (SIGTERM), after the
// first frame.
struct ClockCase {
    std::string name;
    std::vector<std::string> arguments;
    std::vector<std::string> logged;      // messages that must be in the log
    std::vector<std::string> not_logged;  // texts that must not
};

void PrintTo(const ClockCase& c, std::ostream* out) { *out << c.name; }

// A face whose hand is a picture (a small needle as an embedded PNG) rather
// than shapes, as faces drawn in bitmap editors have.
const std::string BITMAP_HAND_FACE = R"~(<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink"
     width="200" height="200" viewBox="0 0 200 200">
  <metadata><horavelle><rotate id="hand" value="$second * 6" pivot="pivot"/></horavelle></metadata>
  <circle cx="100" cy="100" r="92" fill="#203040"/>
  <g id="hand"><image x="94" y="16" width="12" height="88" preserveAspectRatio="none"
    xlink:href="data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAgAAAAwCAYAAAAsJjtLAAAAM0lEQVR42mNgQAL/Kxj+gzADLjCqgG4KPnz48B+EB0oBTBKnolEFI0YBuiSGolEFI0UBAM9suweyHRjpAAAAAElFTkSuQmCC"/></g>
  <circle id="pivot" cx="100" cy="100" r="5" fill="#fff"/>
</svg>)~";

class ClockRun : public ProgramTest, public testing::WithParamInterface<ClockCase> {};

TEST_P(ClockRun, DrawsAndEndsWhenClosed) {
    const auto& c = GetParam();
    std::ofstream(folder() / "pellax.svg") << horavelle_windows::builtin_face::BUILTIN_FACE_SVG;
    std::ofstream(folder() / "bitmap-hand.svg") << BITMAP_HAND_FACE;
    std::vector<std::string> arguments;
    for (const auto& argument : c.arguments) {
        arguments.push_back(argument == "{face}"          ? (folder() / "pellax.svg").string()
                            : argument == "{bitmap-hand}" ? (folder() / "bitmap-hand.svg").string()
                                                          : argument);
    }
    RunOptions options;
    options.unset = {"DISPLAY"};
    options.marker = "First frame rendered";
    const auto run = this->run(arguments, options);
    EXPECT_FALSE(run.timed_out);
    EXPECT_TRUE(run.marker_seen) << run.log;
    EXPECT_EQ(run.status, 0) << run.log << run.errors;
    EXPECT_NE(run.log.find(log_line("INFO", "horavelle_core::app", "Update interval: 1000 ms")), std::string::npos);
    EXPECT_NE(run.log.find(log_line("INFO", "horavelle_core::app", "Window closed")), std::string::npos) << run.log;
    for (const auto& text : c.logged) EXPECT_NE(run.log.find(text), std::string::npos) << text << "\n" << run.log;
    for (const auto& text : c.not_logged) EXPECT_EQ(run.log.find(text), std::string::npos) << text << "\n" << run.log;
    EXPECT_EQ(run.errors, "");
}

const std::string builtin_face = "Detected format: SVG Clock (metadata-driven)";

INSTANTIATE_TEST_SUITE_P(
    CommandLines, ClockRun,
    testing::Values(
        ClockCase{"NoArgument", {}, {builtin_face}, {"Invalid preview"}},
        ClockCase{"UpperCaseSwitch", {"/S"}, {builtin_face}, {}},
        ClockCase{"SwitchWithColonAndOverride", {"/s:anything", "--size", "75", "--seconds", "maybe"},
                  {"WARN  horavelle_core::settings] --seconds needs true or false"}, {"--size needs"}},
        ClockCase{"UnknownSwitchStillReadsOverrides", {"/x", "--glass", "7"},
                  {builtin_face, "--glass needs true or false"}, {}},
        // Not a face file: the extension is compared as typed and the file does not exist.
        ClockCase{"UpperCaseExtensionOfAMissingFile", {"face.SVG"}, {builtin_face}, {"Loading SVG file"}},
        ClockCase{"FaceFile", {"{face}", "--size", "60"}, {"Loading SVG file: ", "SVG loaded: "}, {}},
        ClockCase{"FaceWithABitmapHand", {"{bitmap-hand}"}, {"SVG loaded: "}, {"Renderer preparation failed"}},
        ClockCase{"PreviewHandleZero", {"/p", "0"}, {"ERROR horavelle_windows] Invalid preview window handle: 0\n"}, {}},
        ClockCase{"PreviewHandleNotANumber", {"/p", "abc"}, {"Invalid preview window handle: abc\n"}, {}},
        ClockCase{"PreviewHandleNegative", {"-p", "-5"}, {"Invalid preview window handle: -5\n"}, {}},
        ClockCase{"PreviewHandleTooWide", {"/p", "18446744073709551616"},
                  {"Invalid preview window handle: 18446744073709551616\n"}, {}},
        // Read as 42, but there is no X server to ask about it: logged as typed.
        ClockCase{"PreviewHandleInBlanksWithoutAServer", {"/p", " 42 "}, {"Invalid preview window handle:  42 \n"}, {}}),
    [](const testing::TestParamInfo<ClockCase>& info) { return info.param.name; });

// SIGTERM ends a clock whose face takes minutes to prepare, whatever its main
// thread is doing, without waiting for the preparation: with the window closed
// the ordinary way while the main thread answers, or at once when it is held
// by the face itself.
const std::string HAND_PREPARED_FOR_MINUTES = R"~(<svg xmlns="http://www.w3.org/2000/svg" width="600" height="600">
  <metadata><horavelle><rotate id="hand" value="$second * 6" pivot="axle"/></horavelle></metadata>
  <filter id="grain" filterUnits="userSpaceOnUse" x="0" y="0" width="600" height="600">
    <feTurbulence baseFrequency="0.02" numOctaves="40000000"/></filter>
  <g id="hand" filter="url(#grain)"><path d="M300 330 L300 60" stroke="#e33" stroke-width="3"/></g>
  <circle id="axle" cx="300" cy="300" r="6"/>
</svg>)~";

const std::string MARKER_BUILT_FOR_MINUTES = R"~(<svg xmlns="http://www.w3.org/2000/svg" width="600" height="600">
  <metadata><horavelle><rotate id="hand" value="$second * 6" pivot="axle"/></horavelle></metadata>
  <filter id="grain" filterUnits="userSpaceOnUse" x="0" y="0" width="600" height="600">
    <feTurbulence baseFrequency="0.02" numOctaves="40000000"/></filter>
  <g id="hand"><path d="M300 330 L300 60" stroke="#e33" stroke-width="3"/></g>
  <circle id="axle" cx="300" cy="300" r="6" filter="url(#grain)"/>
</svg>)~";

class EndsOnTerminationSignal : public ProgramTest {};

TEST_F(EndsOnTerminationSignal, WhileTheFaceTakesMinutesToPrepare) {
    const struct {
        std::string name;
        const std::string& face;
        std::string marker;
        bool main_thread_answers;  // the hand is prepared on a worker thread
    } cases[] = {
        {"the hand prepared on a worker", HAND_PREPARED_FOR_MINUTES, "Resume: total", true},
        {"a marker drawn on the main thread", MARKER_BUILT_FOR_MINUTES, "SVG loaded", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto face = folder() / "slow.svg";
        std::ofstream(face) << c.face;
        RunOptions options;
        options.unset = {"DISPLAY"};
        options.marker = c.marker;
        // The faces take minutes: only a program that does not take the signal lasts this long.
        options.end_within = 30s;
        if (!c.main_thread_answers) options.on_marker = [](pid_t pid) { kill(pid, SIGTERM); };
        const auto run = this->run({face.string()}, options);
        EXPECT_TRUE(run.marker_seen) << run.log;
        EXPECT_FALSE(run.timed_out) << run.log;
        EXPECT_EQ(run.status, 0) << run.log << run.errors;
        EXPECT_EQ(run.log.find("First frame rendered"), std::string::npos) << "the face was never ready\n" << run.log;
        if (c.main_thread_answers) {
            EXPECT_NE(run.log.find(WINDOW_CLOSED), std::string::npos) << run.log;
        }
        EXPECT_EQ(run.errors, "");
    }
}

}  // namespace
