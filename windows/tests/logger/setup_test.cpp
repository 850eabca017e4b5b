/*
 * Follows the logger from environment variables to a working sink. read_environment collects the
 * variables through a lookup function, and build_logger turns the resulting Environment and a
 * console output into a sink that writes to that console or to a log file. The tests mostly fill
 * an Environment by hand, pass in a StringOutput as the console, and then inspect the captured
 * text, the file or the sink's settings. Tests that touch files share a fixture that makes a
 * folder and removes it afterwards.
 */
#include "logger/setup.hpp"

#include "string_output.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

namespace {

using horavelle_platform::log::Level;
using horavelle_test::StringOutput;
using horavelle_windows::logger::build_logger;
using horavelle_windows::logger::Environment;
using horavelle_windows::logger::is_valid_utf8;
using horavelle_windows::logger::read_environment;

namespace fs = std::filesystem;

// Reads in binary mode so that the bytes arrive unchanged. A file that cannot be opened gives an
// empty string, not an error.
std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

class LoggerFile : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes that run at the same time from deleting each other's
        // folder in TearDown.
        folder = fs::path(HORAVELLE_TEST_OUTPUT) / ("logger-" + std::to_string(::getpid()));
        fs::create_directories(folder);
    }
    void TearDown() override { fs::remove_all(folder); }
    fs::path folder;
};

TEST_F(LoggerFile, UnopenableFileIsReportedAndTheLogStaysOnTheConsole) {
    auto console = std::make_unique<StringOutput>();
    // Has to be taken before the console is moved into build_logger, since the pointer is null
    // afterwards.
    auto text = console->text();
    Environment env;
    // The folder "missing" is never created, so opening fails with "No such file or directory"
    // even though the file itself could have been created.
    env.log_file = (folder / "missing" / "x.log").string();
    auto sink = build_logger(env, std::move(console));
    EXPECT_EQ(text->get(), "Cannot open log file " + *env.log_file + ": No such file or directory\n");

    sink->write(Level::Error, "horavelle_windows", "still here");
    EXPECT_TRUE(text->get().ends_with("ERROR horavelle_windows] still here\n"));
}

TEST_F(LoggerFile, OpenedFileIsTruncatedAndTakesTheLog) {
    fs::path path = folder / "run.log";
    std::ofstream(path) << "an older run's log\n";
    // The console poses as a terminal, which would get colour under Auto. The plain result below
    // therefore shows that the file decides, not the console.
    auto console = std::make_unique<StringOutput>(/*terminal=*/true);
    auto text = console->text();
    Environment env;
    env.log_file = path.string();
    auto sink = build_logger(env, std::move(console));
    EXPECT_FALSE(sink->colour()) << "a log file gets no colours unless asked for";
    sink->write(Level::Error, "horavelle_windows", "to the file");
    sink->write(Level::Error, "horavelle_windows", "and again");

    // The sink is still alive here, so both lines must have reached the file without waiting for
    // it to be closed.
    std::string written = read_file(path);
    EXPECT_EQ(written.find("an older run"), std::string::npos);
    // The "\n[" at the end shows that the second line follows directly on the first.
    EXPECT_NE(written.find("ERROR horavelle_windows] to the file\n["), std::string::npos);
    EXPECT_TRUE(written.ends_with("ERROR horavelle_windows] and again\n"));
    EXPECT_EQ(text->get(), "");
}

TEST_F(LoggerFile, AlwaysColoursAFile) {
    Environment env;
    env.log_file = (folder / "colour.log").string();
    env.style = "always";
    EXPECT_TRUE(build_logger(env, std::make_unique<StringOutput>())->colour());
}

TEST(LoggerBuild, FilterWarningsGoToTheConsole) {
    auto console = std::make_unique<StringOutput>();
    auto text = console->text();
    Environment env;
    env.filter = "a/b/c";
    auto sink = build_logger(env, std::move(console));
    EXPECT_EQ(text->get(), "warning: invalid logging spec 'a/b/c' (too many '/'s), ignoring it\n");
    // The refused spec still leaves a working logger, one that lets errors through.
    EXPECT_EQ(sink->max_level(), Level::Error);
}

// The steps build on one another in the same env. NO_COLOR is still set when the style becomes
// "always", so the last check also shows that the style wins over both the variable and a console
// that is no terminal.
TEST(LoggerBuild, ColourFollowsTheConsoleAndTheVariables) {
    Environment env;
    EXPECT_TRUE(build_logger(env, std::make_unique<StringOutput>(true))->colour());
    EXPECT_FALSE(build_logger(env, std::make_unique<StringOutput>(false))->colour());
    env.colour.no_color = "1";
    EXPECT_FALSE(build_logger(env, std::make_unique<StringOutput>(true))->colour());
    env.style = "always";
    EXPECT_TRUE(build_logger(env, std::make_unique<StringOutput>(false))->colour());
}

TEST(LoggerEnvironment, TakesTheNamedVariables) {
    std::map<std::string, std::string> vars{
        {"HORAVELLE_LOG", "info"}, {"HORAVELLE_LOG_STYLE", "never"}, {"HORAVELLE_LOG_FILE", "/tmp/h.log"},
        {"NO_COLOR", ""},          {"TERM", "dumb"},                 {"CI", "1"},
    };
    // Stands in for the process environment: nullopt means that a variable is not set. NO_COLOR is
    // set to "" and must arrive as such, because the colour rules tell empty from unset.
    auto env = read_environment([&](const char* name) -> std::optional<std::string> {
        if (auto it = vars.find(name); it != vars.end()) return it->second;
        return std::nullopt;
    });
    EXPECT_EQ(env.filter, "info");
    EXPECT_EQ(env.style, "never");
    EXPECT_EQ(env.log_file, "/tmp/h.log");
    EXPECT_EQ(env.colour.no_color, "");
    EXPECT_EQ(env.colour.clicolor_force, std::nullopt);
    EXPECT_EQ(env.colour.clicolor, std::nullopt);
    EXPECT_EQ(env.colour.term, "dumb");
    EXPECT_EQ(env.colour.ci, "1");
}

// The byte ff can occur in no UTF-8 text. The path is dropped as if the variable were unset, so
// nothing tries to open it.
TEST(LoggerEnvironment, LogFileThatIsNotUnicodeIsIgnored) {
    auto env = read_environment([](const char* name) -> std::optional<std::string> {
        if (std::string_view(name) == "HORAVELLE_LOG_FILE") return std::string("/tmp/\xff.log");
        return std::nullopt;
    });
    EXPECT_EQ(env.log_file, std::nullopt);
}

// The refused rows are well-formed at first sight. The bytes c0 af would give "/", which fits in
// one byte; ed a0 80 would give U+D800 and f4 90 80 80 U+110000. In the last row 28 lies outside
// the range 80 to bf that a continuation byte must have.
TEST(LoggerEnvironment, Utf8Validity) {
    const std::pair<std::string, bool> cases[] = {
        {"", true},
        {"plain.log", true},
        {"gr\xc3\xbcn \xe2\x82\xac \xf0\x9f\x95\x90", true},
        {"\xff", false},
        {"\xc3", false},             // cut short
        {"\xc0\xaf", false},         // overlong
        {"\xed\xa0\x80", false},     // surrogate
        {"\xf4\x90\x80\x80", false}, // beyond U+10FFFF
        {"\xe2\x28\xa1", false},     // bad continuation
    };
    for (const auto& [text, valid] : cases) {
        EXPECT_EQ(is_valid_utf8(text), valid) << text;
    }
}

}  // namespace
