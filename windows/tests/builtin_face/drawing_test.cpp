// The structure of the face's drawing: what the metadata parser, the marker
// lookup, the glyph sets and the recolouring rely on.

#include "builtin_face/builtin_face.hpp"
#include "xml_tree.hpp"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

using horavelle_windows::builtin_face::BUILTIN_FACE_SVG;
using builtin_face_test::Element;
using builtin_face_test::read_xml;

// Markers are listed from left to right, the metadata from the lowest weight up. The two orders
// must not be mixed, since both are compared by position.
constexpr int weights_left_to_right[] = {32, 16, 8, 4, 2, 1};
constexpr int weights_rising[] = {1, 2, 4, 8, 16, 32};

// Parses the drawing afresh for each test and indexes its elements by id. The index holds plain
// pointers into the tree that document_ owns.
class FaceDrawing : public ::testing::Test {
protected:
    void SetUp() override {
        auto tree = read_xml(BUILTIN_FACE_SVG);
        // A fatal failure in SetUp keeps the test body from running, so the tests may use
        // document_ without a null check.
        ASSERT_TRUE(tree.error.empty()) << tree.error;
        document_ = std::move(tree.root);
        // Ids of the drawing; the metadata block's id attributes name these.
        for (const auto& child : document_->children) {
            // Left in, names such as beadOn-body would appear twice, once on the drawn element and
            // once on the rule about it.
            if (child->name == "metadata") continue;
            child->walk([this](const Element& e) {
                // A multimap keeps every element with a repeated id, which the uniqueness test
                // needs in order to notice it.
                if (auto id = e.attribute("id")) by_id_.emplace(*id, &e);
            });
        }
    }

    // Returns null for an unknown id, or for one that occurs only in the metadata block. With
    // duplicates it returns one of them.
    const Element* find(const std::string& id) const {
        auto it = by_id_.find(id);
        return it == by_id_.end() ? nullptr : it->second;
    }

    std::unique_ptr<Element> document_;
    std::multimap<std::string, const Element*> by_id_;
};

// Width and height equal the viewBox size, so one drawing unit is one canvas unit and only the
// origin has to be subtracted. The composed picture's test and the face model's test repeat that
// origin as numbers; change them together.
TEST_F(FaceDrawing, RootDeclaresNamespacesAndViewBox) {
    EXPECT_EQ(document_->name, "svg");
    EXPECT_EQ(document_->attribute("xmlns"), "http://www.w3.org/2000/svg");
    EXPECT_EQ(document_->attribute("xmlns:xlink"), "http://www.w3.org/1999/xlink");
    EXPECT_EQ(document_->attribute("viewBox"), "73.194 81.982 398.501 247.428");
    EXPECT_EQ(document_->attribute("width"), "398.501");
    EXPECT_EQ(document_->attribute("height"), "247.428");
}

TEST_F(FaceDrawing, IdsAreUniqueAndReferencesResolve) {
    for (const auto& [id, element] : by_id_) {
        EXPECT_EQ(by_id_.count(id), 1u) << id;
    }
    // A dangling reference would silently draw nothing.
    document_->walk([this](const Element& e) {
        for (const auto& [key, value] : e.attributes) {
            std::string target;
            if (key == "xlink:href" || key == "href") {
                // Inside the lambda a failed ASSERT leaves only this element's visit; the walk
                // goes on with the next one.
                ASSERT_TRUE(value.starts_with("#")) << value;
                target = value.substr(1);
            } else if (value.starts_with("url(#")) {
                // Skips the five characters of "url(#" and stops before the bracket: in
                // "url(#abc)" the bracket is at 8, so 8 - 5 = 3 characters, "abc", are taken.
                target = value.substr(5, value.find(')') - 5);
            } else {
                continue;
            }
            // The index leaves out the metadata block, so a reference cannot be satisfied by an id
            // that stands only there.
            EXPECT_NE(find(target), nullptr) << e.name << " " << key << "=" << value;
        }
    });
}

TEST_F(FaceDrawing, TopLevelContentInOrder) {
    // The markers stand between the artwork and the bolts; the metadata block is last.
    std::vector<std::string> kinds;
    for (const auto& child : document_->children) {
        const auto id = child->attribute("id").value_or("");
        if (child->name == "circle" && id.ends_with("_at")) {
            // Neighbouring markers fold into one entry. Anything standing between them would
            // produce a second "markers" entry and fail the comparison.
            if (kinds.empty() || kinds.back() != "markers") kinds.push_back("markers");
        } else {
            // Gives "g#glass" for a group with an id and plain "defs" for an element without one.
            kinds.push_back(child->name + (id.empty() ? "" : "#" + id));
        }
    }
    EXPECT_EQ(kinds, (std::vector<std::string>{"defs", "markers", "g#glass", "g#glyphs", "metadata"}));
}

// Content of defs is not painted where it stands, only where something refers to it, so these
// groups add nothing to the picture by themselves.
TEST_F(FaceDrawing, ArtworkGroupsLiveInDefs) {
    for (const char* id : {"bead-off", "bead-on", "bolt", "glass-plate"}) {
        const Element* group = find(id);
        ASSERT_NE(group, nullptr) << id;
        EXPECT_EQ(group->name, "g") << id;
        ASSERT_NE(group->parent, nullptr);
        EXPECT_EQ(group->parent->name, "defs") << id;
    }
    // The loop above has already ended the test if the group is absent, so the pointer is not null
    // here.
    EXPECT_EQ(find("glass-plate")->attribute("opacity"), "0.219");
}

// The tint rule names this path, and the recolouring changes its gradient's stops. The test pins
// down both colours of that gradient and that nothing else is painted with it.
TEST_F(FaceDrawing, LitBeadBodyIsTheOnlyUserOfItsRedGradient) {
    const Element* body = find("beadOn-body");
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(body->name, "path");
    ASSERT_NE(body->parent, nullptr);
    EXPECT_EQ(body->parent->attribute("id"), "bead-on");

    const std::string fill = body->attribute("fill").value_or("");
    ASSERT_TRUE(fill.starts_with("url(#")) << fill;
    const std::string gradient_id = fill.substr(5, fill.find(')') - 5);
    const Element* gradient = find(gradient_id);
    ASSERT_NE(gradient, nullptr);

    std::set<std::string> stops;
    gradient->walk([&](const Element& e) {
        if (e.name == "stop") stops.insert(e.attribute("stop-color").value_or(""));
    });
    // Stops of equal colour collapse in the set, so this asks for two different colours. It also
    // makes the step to the second entry below valid.
    ASSERT_EQ(stops.size(), 2u);
    EXPECT_TRUE(stops.contains("#FF0000"));
    // Picks the stop that is not #FF0000, wherever sorting has put it. In {"#990000", "#FF0000"}
    // the first entry is taken; a lower-case "#aa0000" would sort after #FF0000, and then the
    // second is.
    const std::string darker = *std::next(stops.begin(), stops.begin()->starts_with("#FF0000") ? 1 : 0);
    const auto rgb = horavelle_core::settings::parse_color(darker);
    ASSERT_TRUE(rgb.has_value()) << darker;
    EXPECT_LT(rgb->r, 255);
    EXPECT_GT(rgb->r, 0);
    // The darker stop must be nearly pure red: with red at 160, green and blue may reach 20 at
    // most.
    EXPECT_LE(rgb->g, rgb->r / 8);
    EXPECT_LE(rgb->b, rgb->r / 8);

    // Anything else painted with this gradient would follow the bead colour too.
    int users = 0;
    document_->walk([&](const Element& e) {
        for (const auto& [key, value] : e.attributes) {
            if (value.find("url(#" + gradient_id + ")") != std::string::npos) ++users;
        }
    });
    // The lit body itself is the one user.
    EXPECT_EQ(users, 1);
}

// Coordinates are kept as text and compared letter for letter with the attributes, so no rounding
// or tolerance is involved.
struct MarkerRow {
    const char* unit;
    const char* suffix;
    const char* y;
    std::array<const char*, 6> xs;  // weights 32, 16, 8, 4, 2, 1
};

constexpr std::array<const char*, 6> hour_minute_xs{"125.183", "184.097", "243.012",
                                                    "301.926", "360.841", "419.755"};
// There is no compact second row, because the compact layout is the one without seconds.
constexpr MarkerRow marker_rows[] = {
    {"hour", "", "133.921", hour_minute_xs},
    {"minute", "", "205.971", hour_minute_xs},
    {"second", "", "277.471", {"125.133", "184.047", "242.962", "301.876", "360.791", "419.705"}},
    {"hour", "_compact", "170.371", hour_minute_xs},
    {"minute", "_compact", "235.371", hour_minute_xs},
};

TEST_F(FaceDrawing, MarkersAreLimeDotsAtTheirPlaces) {
    std::map<std::string, std::pair<std::string, std::string>> expected;
    for (const auto& row : marker_rows) {
        for (int i = 0; i < 6; ++i) {
            // Builds names such as hour_bit32_compact_at, which here maps to 125.183 and 170.371.
            expected[std::string(row.unit) + "_bit" + std::to_string(weights_left_to_right[i]) + row.suffix +
                     "_at"] = {row.xs[i], row.y};
        }
    }
    expected["glass_plate_at"] = {"272.444", "205.696"};
    // Five rows of six beads and the plate. Two rows producing the same name would overwrite each
    // other in the map and show up here.
    ASSERT_EQ(expected.size(), 31u);

    // Counts what the drawing really has, since looking up the expected names would not notice an
    // extra marker.
    int markers = 0;
    for (const auto& child : document_->children) {
        if (child->attribute("id").value_or("").ends_with("_at")) ++markers;
    }
    EXPECT_EQ(markers, 31);

    for (const auto& [id, centre] : expected) {
        SCOPED_TRACE(id);
        const Element* marker = find(id);
        ASSERT_NE(marker, nullptr);
        // As a direct child of the root and without a transform of its own, a marker has cx and cy
        // that are already drawing coordinates.
        EXPECT_EQ(marker->parent, document_.get());
        EXPECT_EQ(marker->name, "circle");
        EXPECT_EQ(marker->attribute("cx"), centre.first);
        EXPECT_EQ(marker->attribute("cy"), centre.second);
        EXPECT_EQ(marker->attribute("r"), "1");
        EXPECT_EQ(marker->attribute("fill"), "lime");
        EXPECT_FALSE(marker->attribute("transform").has_value());
    }
}

// The bolts share one group, so a single id in the show rule removes all four.
TEST_F(FaceDrawing, GlassHoldsFourBolts) {
    const Element* glass = find("glass");
    ASSERT_NE(glass, nullptr);
    EXPECT_EQ(glass->name, "g");
    ASSERT_EQ(glass->children.size(), 4u);
    for (const auto& bolt : glass->children) {
        EXPECT_EQ(bolt->name, "use");
        EXPECT_EQ(bolt->attribute("xlink:href"), "#bolt");
    }
}

// Beads only take the values 0 and 1 and the plate only 0, yet all ten digits are needed: the
// composed picture's test renders 0 to 9 of both sets and measures their common middle.
TEST_F(FaceDrawing, GlyphSetsAreTenGroupsEach) {
    const Element* glyphs = find("glyphs");
    ASSERT_NE(glyphs, nullptr);
    for (const char* set : {"bit", "plate"}) {
        for (int digit = 0; digit <= 9; ++digit) {
            const std::string id = std::string(set) + "_" + std::to_string(digit);
            SCOPED_TRACE(id);
            const Element* glyph = find(id);
            ASSERT_NE(glyph, nullptr);
            // Glyphs are rasterised group by group.
            EXPECT_EQ(glyph->name, "g");
            EXPECT_EQ(glyph->parent, glyphs);
        }
    }
}

TEST_F(FaceDrawing, HasNoTextThatWouldLoadFonts) {
    // Searching the raw text for the start of the tag also finds longer names such as textPath.
    EXPECT_EQ(BUILTIN_FACE_SVG.find("<text"), std::string_view::npos);
    EXPECT_EQ(BUILTIN_FACE_SVG.find("<tspan"), std::string_view::npos);
}

using Attributes = std::vector<std::pair<std::string, std::string>>;
struct Child {
    std::string tag;
    Attributes attributes;
    // The attributes are a vector, so two children are equal only if their attributes stand in the
    // same order too.
    friend bool operator==(const Child&, const Child&) = default;
};

// Rebuilds the block's children in document order: five options, three show rules, one tint,
// thirty bead sprites and the plate, 40 in all.
std::vector<Child> expected_metadata() {
    std::vector<Child> children;
    for (auto [name, value] : {std::pair{"glass", "true"},
                               {"seconds", "true"},
                               {"color", "#FF0000"},
                               {"backgroundcolor", "#000000"},
                               {"size", "90"}}) {
        children.push_back({"option", {{"name", name}, {"value", value}}});
    }
    children.push_back({"show", {{"id", "glass glass_plate"}, {"value", "$glass"}}});
    std::string full;
    for (const char* unit : {"hour", "minute", "second"}) {
        // The space goes in front of every name but the first, giving "hour_bit1 hour_bit2" and so
        // on, 18 names in one attribute.
        for (int w : weights_rising) full += std::string(full.empty() ? "" : " ") + unit + "_bit" + std::to_string(w);
    }
    children.push_back({"show", {{"id", full}, {"value", "$seconds"}}});
    std::string compact;
    for (const char* unit : {"hour", "minute"}) {
        for (int w : weights_rising) {
            compact += std::string(compact.empty() ? "" : " ") + unit + "_bit" + std::to_string(w) + "_compact";
        }
    }
    // The opposite condition to the full rows, so exactly one of the two layouts is visible.
    children.push_back({"show", {{"id", compact}, {"value", "not $seconds"}}});
    children.push_back({"tint", {{"id", "beadOn-body"}, {"from", "#FF0000"}, {"value", "$color"}}});
    for (auto [unit, variable] : {std::pair{"hour", "$hour12"}, {"minute", "$minute"}, {"second", "$second"}}) {
        for (int w : weights_rising) {
            // Extracts one bit: dividing by the weight shifts it to the lowest place and % 2 reads
            // it. For minute 34, weight 2 gives 17 % 2 = 1 and weight 16 gives 2 % 2 = 0, the
            // fraction being dropped. Weight 1 needs no division and is written without one.
            const std::string value =
                w == 1 ? std::string(variable) + " % 2" : std::string(variable) + " / " + std::to_string(w) + " % 2";
            const std::string base = std::string(unit) + "_bit" + std::to_string(w);
            std::vector<std::string> ids{base};
            if (std::string_view(unit) != "second") ids.push_back(base + "_compact");
            // The full and the compact sprite of a bit stand side by side with the same formula,
            // so both layouts show the same time.
            for (const auto& id : ids) {
                children.push_back(
                    {"sprite", {{"id", id}, {"value", value}, {"glyphs", "bit"}, {"at", id + "_at"}, {"fade", "300"}}});
            }
        }
    }
    // The plate has one fixed look: its value is always 0, and it has no fade attribute.
    children.push_back(
        {"sprite", {{"id", "glass_plate"}, {"value", "0"}, {"glyphs", "plate"}, {"at", "glass_plate_at"}}});
    return children;
}

TEST_F(FaceDrawing, MetadataBlockDeclaresOptionsRulesAndSprites) {
    const Element* block = nullptr;
    int blocks = 0;
    document_->walk([&](const Element& e) {
        if (e.name == "horavelle") {
            block = &e;
            ++blocks;
        }
    });
    // Exactly one block also means that the pointer has been set before it is used below.
    ASSERT_EQ(blocks, 1);
    ASSERT_NE(block->parent, nullptr);
    EXPECT_EQ(block->parent->name, "metadata");
    EXPECT_EQ(block->attributes, (Attributes{{"size", "$size"}}));

    std::vector<Child> actual;
    for (const auto& child : block->children) actual.push_back({child->name, child->attributes});
    const auto expected = expected_metadata();
    // Stops here if the lengths differ, as the loop reads both lists by the same index.
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(actual[i], expected[i]) << "child " << i << ": <" << expected[i].tag << " id=\""
                                          << expected[i].attributes.front().second << "\">";
    }
}

TEST_F(FaceDrawing, DeclaredOptionsMatchTheOptionTable) {
    // Every option of the table must be declared by the drawing with the same kind,
    // or the face's formulas could not see it. Only glass declares another default.
    using horavelle_core::settings::OptionValue;
    std::map<std::string, std::string> declared;
    document_->walk([&](const Element& e) {
        if (e.name == "option") declared[e.attribute("name").value_or("")] = e.attribute("value").value_or("");
    });
    for (const auto& spec : horavelle_windows::builtin_face::BUILTIN_FACE_OPTIONS) {
        SCOPED_TRACE(spec.key);
        auto it = declared.find(std::string(spec.key));
        ASSERT_NE(it, declared.end());
        // The drawing's text is read with the table entry's own kind, so a declaration that does
        // not suit that kind fails here.
        const auto value = horavelle_core::settings::parse_option_value(spec, it->second);
        ASSERT_TRUE(value.has_value()) << it->second;
        // The two defaults differ, and the table's value wins once the settings have been filled:
        // that is why the default picture shows no glass.
        if (spec.key == "glass") {
            EXPECT_EQ(*value, OptionValue::boolean(true));
            EXPECT_EQ(spec.default_value, OptionValue::boolean(false));
        } else {
            EXPECT_EQ(*value, spec.default_value);
        }
    }
    // Every table key was found above, so equal sizes mean that the drawing declares no option
    // unknown to the table.
    EXPECT_EQ(declared.size(), horavelle_windows::builtin_face::BUILTIN_FACE_OPTIONS.size());
}

}  // namespace
