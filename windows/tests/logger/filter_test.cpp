/*
 * Feeds filter specs to parse_filter and checks both things it returns, the filter and the
 * warnings about parts it refused. A spec is a comma-separated list of directives, optionally
 * followed by a slash and a regular expression. The directives answer enabled() and max_level()
 * from level and target, while the expression answers accepts_text() from the message, so the two
 * halves are tested apart. TextPattern and parse_level are also called directly, for hostile input
 * and for the spelling of level names.
 */
#include "logger/filter.hpp"

#include "support/hang_guard.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using horavelle_platform::log::Level;
using horavelle_windows::logger::parse_filter;
using horavelle_windows::logger::parse_level;
using horavelle_windows::logger::TextPattern;

// The first three targets begin with horavelle_core and the last does not, so one directive for
// that prefix can be seen to reach the former and miss the latter.
constexpr const char* view = "horavelle_core::view";
constexpr const char* app = "horavelle_core::app";
constexpr const char* timing = "horavelle_core::timing";
constexpr const char* shell = "horavelle_windows";

struct EnabledCase {
    const char* spec;
    const char* target;
    Level level;
    bool written;
};

// In "warn,horavelle_core::timing=info" the bare level acts as the shortest possible prefix. The
// timing target matches both directives and takes the longer one, so Info passes; app matches just
// the bare level, so Info is refused. A target that no directive matches gets nothing, not even
// errors: the errors-only default stands in when the spec has no usable directive at all.
TEST(LoggerFilter, DirectivesDecidePerTargetAndLevel) {
    const EnabledCase cases[] = {
        // Without a filter only errors are written.
        {"", view, Level::Error, true},
        {"", view, Level::Warn, false},
        // A level name covers every target.
        {"info", shell, Level::Error, true},
        {"info", view, Level::Warn, true},
        {"info", app, Level::Info, true},
        {"info", app, Level::Debug, false},
        {"INFO", app, Level::Info, true},
        {"Trace", app, Level::Trace, true},
        // prefix=level covers only the targets that begin with the prefix.
        {"horavelle_core::view=debug", view, Level::Debug, true},
        {"horavelle_core::view=debug", view, Level::Trace, false},
        {"horavelle_core::view=debug", app, Level::Error, false},
        {"horavelle_core::view=debug", "horavelle_core::view::inner", Level::Debug, true},
        {"warn,horavelle_core::timing=info", timing, Level::Info, true},
        {"warn,horavelle_core::timing=info", timing, Level::Debug, false},
        {"warn,horavelle_core::timing=info", app, Level::Warn, true},
        {"warn,horavelle_core::timing=info", app, Level::Info, false},
        // A bare prefix, or prefix=, lets every level through.
        {"horavelle_core", app, Level::Trace, true},
        {"horavelle_core", shell, Level::Error, false},
        {"horavelle_core=", app, Level::Trace, true},
        // The longest prefix decides, in either order, also when it is stricter.
        {"horavelle_core::view=off,info", view, Level::Error, false},
        {"info,horavelle_core::view=off", app, Level::Info, true},
        {"horavelle_core=error,horavelle_core::view=trace", view, Level::Trace, true},
        {"horavelle_core::view=trace,horavelle_core=error", app, Level::Warn, false},
        // The later of two directives for the same prefix wins.
        {"horavelle_core::view=trace,horavelle_core::view=warn", view, Level::Info, false},
        {"debug,warn", app, Level::Debug, false},
        {"off", shell, Level::Error, false},
        // Blanks around directives and empty directives do not matter.
        {" debug , ,horavelle_core::view=error ", app, Level::Debug, true},
        {" debug , ,horavelle_core::view=error ", view, Level::Warn, false},
        // Refused parts are skipped; the rest still counts.
        {"info,x=y=z", app, Level::Info, true},
        {"info,horavelle_core::app=loud", app, Level::Info, true},
        // Nothing usable left: errors only.
        {"a/b/c", app, Level::Error, true},
        {"a/b/c", app, Level::Warn, false},
        {"x=loud", app, Level::Error, true},
        {"x=loud", app, Level::Warn, false},
        {" , ", app, Level::Error, true},
        {"info/(", app, Level::Info, true},
    };
    for (const auto& c : cases) {
        auto parsed = parse_filter(c.spec);
        EXPECT_EQ(parsed.filter.enabled(c.level, c.target), c.written)
            << "spec '" << c.spec << "' target " << c.target << " level " << horavelle_platform::log::level_name(c.level);
    }
}

// The result is an upper bound over all targets: "warn,horavelle_core::timing=info" gives Info
// although other targets stop at Warn. A lone "horavelle_core::view=off" gives Off rather than
// Error, because a usable directive replaces the errors-only default.
TEST(LoggerFilter, MaxLevelIsTheMostVerboseDirective) {
    const std::pair<const char*, Level> cases[] = {
        {"", Level::Error},
        {"info", Level::Info},
        {"warn,horavelle_core::timing=info", Level::Info},
        {"horavelle_core::view=off", Level::Off},
        {"off", Level::Off},
        {"horavelle_core", Level::Trace},
        {"trace,horavelle_core=warn", Level::Trace},
        {"a/b/c", Level::Error},
    };
    for (const auto& [spec, level] : cases) {
        EXPECT_EQ(parse_filter(spec).filter.max_level(), level) << spec;
    }
}

// Directives are reported in the order they stand, then the expression, and a refused directive is
// quoted without its surrounding blanks. The offset counts from the start of the expression, not
// of the spec: in "info/(" the parenthesis has index 5, yet the message says 1, the end of "(".
TEST(LoggerFilter, WarningsForRefusedParts) {
    struct Case {
        const char* spec;
        std::vector<std::string> warnings;
    };
    const Case cases[] = {
        {"info", {}},
        {"info, ,,", {}},
        {"a/b/c", {"invalid logging spec 'a/b/c' (too many '/'s)"}},
        {"info,x=y=z", {"invalid logging spec 'x=y=z'"}},
        {" x=loud ,info", {"invalid logging spec 'x=loud'"}},
        {"x=info ", {}},
        {"=", {}},
        {"info/(", {"invalid regex filter - missing closing parenthesis at offset 1"}},
        {"x=loud,y==info/[",
         {"invalid logging spec 'x=loud'", "invalid logging spec 'y==info'",
          "invalid regex filter - missing terminating ] for character class at offset 1"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(parse_filter(c.spec).warnings, c.warnings) << c.spec;
    }
}

// A second slash refuses the whole spec, so the valid "info" before it is lost too and Info is not
// enabled.
TEST(LoggerFilter, TooManySlashesKeepsNoExpression) {
    auto parsed = parse_filter("info/a/b");
    EXPECT_FALSE(parsed.filter.has_pattern());
    EXPECT_FALSE(parsed.filter.enabled(Level::Info, app));
}

// The expression is searched for anywhere in the message, so a match at the start or end needs its
// own ^ or $. In UTF-8 the letter ü takes two bytes, and [üu] has to treat them as one character;
// a bytewise class would consume the first and then meet the second where n is expected.
TEST(LoggerFilter, ExpressionMustMatchSomewhereInTheText) {
    struct Case {
        const char* spec;
        const char* message;
        bool written;
    };
    const Case cases[] = {
        {"info/took", "Resume: window creation took 12ms", true},
        {"info/took", "Update interval: 1000 ms", false},
        {"info/^Res", "Resume: total 1ms", true},
        {"info/^Res", "x Resume", false},
        {"info/total \\d+ms$", "Resume: total 29ms", true},
        {"info/", "anything", true},
        {"info", "anything", true},
        // A broken expression is skipped, not a filter that refuses everything.
        {"info/(", "anything", true},
        {"info/Gr[üu]n", "Grün", true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(parse_filter(c.spec).filter.accepts_text(c.message), c.written) << c.spec << " on " << c.message;
    }
}

TEST(LoggerTextPattern, HostileTextNeitherCrashesNorStalls) {
    // Searches without a bound on their work would run for hours here.
    const horavelle_test::HangGuard guard(120);
    // The text contains no c, so no match exists. A search that starts afresh at each of the 1 <<
    // 20 letters and runs to the end every time would do work that grows with the square of the
    // length.
    auto pattern = TextPattern::compile("(a|b)*c");
    ASSERT_TRUE(pattern.has_value());
    std::string long_text(1 << 20, 'a');
    EXPECT_FALSE(pattern->found_in(long_text));

    // The closing "!" rules out a match, but naive backtracking would first try every way to cut
    // 64 letters into groups, which is 2 to the power of 63.
    auto exponential = TextPattern::compile("^(a+)+$");
    ASSERT_TRUE(exponential.has_value());
    EXPECT_FALSE(exponential->found_in(std::string(64, 'a') + "!"));

    auto found = TextPattern::compile("ok");
    ASSERT_TRUE(found.has_value());
    // The bytes ff and fe occur in no valid UTF-8. Such text must still be searched, or a message
    // with one bad byte could not pass an expression filter.
    EXPECT_TRUE(found->found_in("\xff\xfe broken UTF-8 but ok"));
    EXPECT_FALSE(found->found_in(""));
}

// Case does not matter here, unlike for the colour style names, but the name must be complete. An
// unknown name gives nullopt, which stays distinct from the valid level Off.
TEST(LoggerFilter, LevelNames) {
    EXPECT_EQ(parse_level("off"), Level::Off);
    EXPECT_EQ(parse_level("ERROR"), Level::Error);
    EXPECT_EQ(parse_level("wArN"), Level::Warn);
    EXPECT_EQ(parse_level("warning"), std::nullopt);
    EXPECT_EQ(parse_level(""), std::nullopt);
}

}  // namespace
