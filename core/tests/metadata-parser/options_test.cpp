// Declared options, the saved settings laid over them, and the background colour.

#include <gtest/gtest.h>

#include <thread>

#include "metadata/parser/options.hpp"
#include "parse_support.hpp"

namespace {

using namespace horavelle_test;
using horavelle_core::TimeOfDay;
using horavelle_core::metadata::formula::evaluate_formula;
using horavelle_core::metadata::formula::FormulaValue;
using settings::HourFormat;
using settings::OptionValue;
using settings::Rgb;

// The value a face's formula sees for `$name`, through a text element that shows it.
std::optional<FormulaValue> seen_value(const std::string& svg, const settings::SettingsMap& saved,
                                       std::string_view name) {
    // The probe goes last so that it is the last element of the face. For the name size the added
    // formula reads $size.
    const std::string probe = fmt::format("{}<text id=\"probe\" value=\"${}\"/>", svg, name);
    auto metadata = parse(face(probe), saved);
    // A probe whose formula the parser refuses is dropped with a warning and the face still
    // parses, which leaves the elements empty. That holds only if svg declares options and no
    // elements; otherwise back() below would pick one of those.
    if (!metadata || metadata->elements.empty()) return std::nullopt;
    const auto& text = std::get<parser::Text>(metadata->elements.back().transform);
    // The time does not matter here, as the probe reads nothing but the option.
    auto value = evaluate_formula(text.value_expr, TimeOfDay{});
    return value ? std::optional(*value) : std::nullopt;
}

TEST(MetadataDeclaredOptions, ValueForms) {
    const struct {
        const char* value;
        // Nullopt means that the option is dropped and a warning logged.
        std::optional<OptionValue> declared;
    } cases[] = {
        {"true", OptionValue::boolean(true)},
        {" true\t", OptionValue::boolean(true)},
        {"false", OptionValue::boolean(false)},
        {"True", std::nullopt},
        {"+5", OptionValue::number(5)},
        {" -12 ", OptionValue::number(-12)},
        {"#FF8000", OptionValue::color({255, 128, 0})},
        {"#ff8000", OptionValue::color({255, 128, 0})},
        {"##00ff00", OptionValue::color({0, 255, 0})},
        {"ff8000", std::nullopt},
        {"#f80", std::nullopt},
        {"1.5", std::nullopt},
        {"2147483648", std::nullopt},
        {"", std::nullopt},
    };
    // The rows fix the accepted forms. Spaces around a value are ignored, true and false must be
    // lower case, and hex digits may be either case: #FF8000 and #ff8000 both give (255, 128, 0).
    // A colour needs six digits and at least one #, and a second # is tolerated. Numbers must be
    // whole and fit 32 signed bits, so 2147483648, one above the maximum, is refused.
    for (const auto& c : cases) {
        // A new capture for each row keeps the warnings of one value from counting against the
        // next.
        LogCapture capture;
        const auto document =
            horavelle_platform::xml::parse(face(fmt::format("<option name=\"x\" value=\"{}\"/>", c.value)));
        ASSERT_TRUE(document.has_value());
        // Called directly on the XML document, so no saved setting can change the value before it
        // is checked.
        const auto options = parser::detail::collect_declared_options(*document);
        if (c.declared) {
            // Fatal, because options[0] is read next.
            ASSERT_EQ(options.size(), 1u) << c.value;
            EXPECT_EQ(options[0].name, "x");
            EXPECT_EQ(options[0].value, *c.declared) << c.value;
            EXPECT_TRUE(parser_warnings(capture).empty());
        } else {
            EXPECT_TRUE(options.empty()) << c.value;
            EXPECT_EQ(
                parser_warnings(capture),
                std::vector<std::string>{fmt::format(
                    "Option x ignored: its value \"{}\" must be true, false, #rrggbb or a whole number", c.value)});
        }
    }
}

TEST(MetadataDeclaredOptions, MissingNameOrValueAndQuotedValue) {
    LogCapture capture;
    const auto metadata =
        parse(face("<option value=\"1\"/>"
                   "<option name=\"seconds\"/>"
                   "<option name=\" spaced \" value=\"\"/>"
                   "<option name=\"q\" value=\"a&quot;b\\c \"/>"));
    // Bad options are dropped one by one with a warning; they do not fail the face.
    ASSERT_TRUE(metadata.has_value());
    // Warnings follow document order. The name is printed as written, with the spaces around it.
    // The value is shown after XML decoding and then escaped, so &quot; becomes \" and a single
    // backslash becomes two, and its trailing space is kept.
    EXPECT_EQ(parser_warnings(capture),
              (std::vector<std::string>{
                  "Option ignored: it has no name",
                  "Option seconds ignored: it has no value",
                  "Option  spaced  ignored: its value \"\" must be true, false, #rrggbb or a whole number",
                  "Option q ignored: its value \"a\\\"b\\\\c \" must be true, false, #rrggbb or a whole number",
              }));
}

TEST(MetadataSavedSettings, KindRules) {
    const auto declared_bool = OptionValue::boolean(false);
    const auto declared_color = OptionValue::color({1, 2, 3});
    const auto declared_number = OptionValue::number(3);
    // Expected text for a saved value of the wrong kind; both arguments are debug forms such as
    // Number(1).
    const auto mismatch = [](std::string saved, std::string declared) {
        return fmt::format("Setting opt = {} ignored: the clock declares it as {}", saved, declared);
    };
    // Auto has a message of its own, the same for whatever kind is declared.
    const std::string auto_warning =
        "Setting opt = auto ignored: the settings give the time format of the system in its place";
    const struct {
        OptionValue declared;
        OptionValue saved;
        // The value that formulas will get: the saved one if accepted, else the declared one.
        OptionValue result;
        // Empty when no warning is expected.
        std::string warning;
    } cases[] = {
        {declared_bool, OptionValue::boolean(true), OptionValue::boolean(true), ""},
        {declared_bool, OptionValue::number(1), declared_bool, mismatch("Number(1)", "Boolean(false)")},
        {declared_color, OptionValue::color({9, 9, 9}), OptionValue::color({9, 9, 9}), ""},
        {declared_color, OptionValue::boolean(true), declared_color, mismatch("Boolean(true)", "Color((1, 2, 3))")},
        {declared_number, OptionValue::number(-900), OptionValue::number(-900), ""},
        {declared_number, OptionValue::color({255, 0, 0}), declared_number,
         mismatch("Color((255, 0, 0))", "Number(3)")},
        {declared_number, OptionValue::time_format(HourFormat::Hours12), OptionValue::time_format(HourFormat::Hours12),
         ""},
        {declared_number, OptionValue::time_format(HourFormat::Hours24), OptionValue::time_format(HourFormat::Hours24),
         ""},
        {declared_bool, OptionValue::time_format(HourFormat::Hours12), declared_bool,
         mismatch("TimeFormat(Hours12)", "Boolean(false)")},
        {declared_number, OptionValue::time_format(HourFormat::Auto), declared_number, auto_warning},
        {declared_bool, OptionValue::time_format(HourFormat::Auto), declared_bool, auto_warning},
    };
    // A saved value replaces the declared one when both are of the same kind, with no limit on its
    // size: -900 is taken over 3. The one mix allowed is a 12 or 24 hour format over a declared
    // number. Over a boolean the format is refused, and Auto is refused for numbers too.
    for (const auto& c : cases) {
        LogCapture capture;
        settings::SettingsMap saved;
        saved.insert("opt", c.saved);
        // A setting with another name must be neither used nor warned about, as only the declared
        // name is looked up.
        saved.insert("other", OptionValue::number(1));
        const auto result = parser::detail::apply_saved_settings({"opt", c.declared}, saved);
        EXPECT_EQ(result, c.result) << settings::debug_string(c.saved);
        const auto warnings = parser_warnings(capture);
        EXPECT_EQ(warnings, c.warning.empty() ? std::vector<std::string>{} : std::vector{c.warning});
    }
}

TEST(MetadataSavedSettings, FormulasSeeOnlyDeclaredOptionsAfterSaving) {
    settings::SettingsMap saved;
    // The option is declared as the number 24, so the saved format is accepted and formulas read
    // it as the plain number 12.
    saved.insert("format", OptionValue::time_format(HourFormat::Hours12));
    saved.insert("undeclared", OptionValue::number(5));
    saved.insert("size", OptionValue::number(150));
    const std::string options = "<option name=\"format\" value=\"24\"/><option name=\"size\" value=\"90\"/>";
    EXPECT_EQ(seen_value(options, saved, "format"), FormulaValue::number(12));
    EXPECT_EQ(seen_value(options, saved, "size"), FormulaValue::number(150));  // no range check
    // Starts after the first two parses so that only the warnings of the next one are counted.
    LogCapture capture;
    // Saving a value does not create a variable. The probe's formula is refused as unknown, the
    // element is dropped and seen_value returns nullopt.
    EXPECT_EQ(seen_value(options, saved, "undeclared"), std::nullopt);
    ASSERT_EQ(parser_warnings(capture).size(), 1u);
    EXPECT_EQ(parser_warnings(capture)[0],
              "<text id=\"probe\"> ignored: formula '$undeclared' fails: unknown variable $undeclared");
}

TEST(MetadataSavedSettings, LaterDeclarationWins) {
    LogCapture capture;
    settings::SettingsMap saved;
    // Fits the second declaration, a number, but not the first, a boolean.
    saved.insert("x", OptionValue::number(7));
    const std::string options = "<option name=\"x\" value=\"true\"/><option name=\"x\" value=\"2\"/>";
    // The second x replaces the first, and the saved 7 then replaces its declared 2.
    EXPECT_EQ(seen_value(options, saved, "x"), FormulaValue::number(7));
    // The first declaration is checked and warned about on its own.
    EXPECT_EQ(parser_warnings(capture),
              std::vector<std::string>{"Setting x = Number(7) ignored: the clock declares it as Boolean(true)"});
}

TEST(MetadataSavedSettings, EveryFormulaSeesTheFaceOptionsLongAfterTheParse) {
    // Many options, a few of them replaced by saved settings, each read by formulas of every kind.
    constexpr std::size_t count = 300;
    std::string children;
    // Option number i is declared with the value i, so a formula that reads the wrong option gives
    // a wrong sum below.
    for (std::size_t i = 0; i < count; ++i) children += fmt::format("<option name=\"o{}\" value=\"{}\"/>", i, i);
    children += "<option name=\"color\" value=\"#000000\"/><option name=\"format\" value=\"24\"/>";
    for (std::size_t i = 0; i < count; ++i) children += fmt::format("<text id=\"t\" value=\"$o{} + $hour\"/>", i);
    // The show rule compares $o7 with 70, which is true only if the saved setting has replaced the
    // declared 7.
    children += "<fill id=\"f\" value=\"$color\"/><show id=\"s\" value=\"$o7 == 70 and $second % 2 == 0\"/>";
    children += "<digital-clock format=\"$format\"><hour2 id=\"h\"/></digital-clock>";
    settings::SettingsMap saved;
    saved.insert("o7", OptionValue::number(70));
    saved.insert("color", OptionValue::color({1, 2, 3}));
    saved.insert("format", OptionValue::time_format(HourFormat::Hours12));

    // Declared outside the block below, so the parse result and its temporaries are gone before
    // anything is evaluated. The formulas must not point into them.
    std::optional<parser::FaceMetadata> kept;
    {
        auto metadata = parse(face(children, "size=\"$o50\""), saved);
        ASSERT_TRUE(metadata.has_value());
        // Moved rather than copied, so the formulas must also survive a change of address of the
        // metadata that holds them.
        kept = std::move(*metadata);  // as the renderer keeps it, the parse long over
    }
    // The 300 texts plus the hour2 digit. The clock adds no element for itself, and fill and show
    // are counted as rules.
    ASSERT_EQ(kept->elements.size(), count + 1);
    ASSERT_EQ(kept->rules.size(), 2u);
    // Evaluated as a frame or a restyle does, on another thread.
    std::thread([&kept] {
        const TimeOfDay later{13, 0, 4, 0};
        for (std::size_t i = 0; i < count; ++i) {
            const auto& text = std::get<parser::Text>(kept->elements[i].transform);
            // Option 7 was replaced by the saved 70, so its text gives 70 + 13 = 83, while option
            // 8 gives 8 + 13 = 21.
            const double option = i == 7 ? 70 : static_cast<double>(i);
            EXPECT_EQ(evaluate_formula(text.value_expr, later), FormulaValue::number(option + 13)) << i;
        }
        // The digit follows the texts in the document, so its index equals their count.
        const auto& hour2 = std::get<parser::Sprite>(kept->elements[count].transform);
        EXPECT_EQ(evaluate_formula(hour2.value_expr, later), FormulaValue::number(1));  // 13:00 in 12-hour form
        EXPECT_EQ(evaluate_formula(kept->rules[0].value, later), FormulaValue::color({1, 2, 3}));
        EXPECT_EQ(evaluate_formula(kept->rules[1].value, later), FormulaValue::boolean(true));
        // Second 5 is odd, so the same rule turns false: the option is fixed by the parse but the
        // time is read at each evaluation.
        EXPECT_EQ(evaluate_formula(kept->rules[1].value, TimeOfDay{13, 0, 5, 0}), FormulaValue::boolean(false));
        // The size formula of the face sees the options too; $o50 has no saved value and gives 50.
        EXPECT_EQ(evaluate_formula(*kept->size, later), FormulaValue::number(50));
    }).join();
}

TEST(MetadataBackground, DeclaredColourElseSavedColour) {
    settings::SettingsMap saved_colour;
    saved_colour.insert("backgroundcolor", OptionValue::color({1, 2, 3}));
    settings::SettingsMap saved_number;
    // Not a colour, so it can never serve as the background.
    saved_number.insert("backgroundcolor", OptionValue::number(1));
    const struct {
        std::string children;
        // A pointer lets the rows share the two maps above, which outlive the table.
        const settings::SettingsMap* saved;
        std::optional<Rgb> background;
    } cases[] = {
        {"", &saved_colour, Rgb{1, 2, 3}},
        {"", &saved_number, std::nullopt},
        {"<option name=\"backgroundcolor\" value=\"#102030\"/>", &saved_number, Rgb{16, 32, 48}},
        {"<option name=\"backgroundcolor\" value=\"#102030\"/>", &saved_colour, Rgb{1, 2, 3}},
        {"<option name=\"backgroundcolor\" value=\"4\"/>", &saved_colour, Rgb{1, 2, 3}},
        {"<option name=\"backgroundcolor\" value=\"4\"/>", &saved_number, std::nullopt},
    };
    // A saved colour wins in each row that has one, even over a declared colour and even where the
    // option is declared as the number 4, a mismatch that formulas would reject. Without a saved
    // colour the declared one counts, #102030 being (16, 32, 48), and if neither is a colour there
    // is no background.
    for (const auto& c : cases) {
        const auto metadata = parse(face(c.children), *c.saved);
        ASSERT_TRUE(metadata.has_value());
        EXPECT_EQ(metadata->background, c.background) << c.children;
    }
    // Without any block at all the saved colour still counts.
    const auto bare = parse("<svg xmlns=\"http://www.w3.org/2000/svg\"/>", saved_colour);
    // A drawing without metadata is a valid face: it parses and simply has no elements, rules or
    // size.
    ASSERT_TRUE(bare.has_value());
    EXPECT_EQ(bare->background, (Rgb{1, 2, 3}));
    EXPECT_TRUE(bare->elements.empty());
    EXPECT_TRUE(bare->rules.empty());
    EXPECT_FALSE(bare->size.has_value());
}

}  // namespace
