#pragma once
// The rules of a drawing's style sheets, as librsvg gathers them, each with
// what an element must have for the rule to match it, read loosely: a rule is
// taken to match every element that it might match.

#include "style.hpp"

#include "horavelle_platform/xml.hpp"

#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace horavelle_core::svg::raster::detail {

// What the last compound of a selector asks of an element, reduced to one
// thing: an id, else a class, else a type (all in ASCII lower case, so that a
// key matches whatever the case), else nothing. Every element that the
// selector matches has it; the other simple selectors, combinators and
// pseudo-classes only narrow what it matches, and a selector that cannot be
// read so is taken to match every element.
struct SelectorKey {
    enum class Kind : unsigned char { any, type, id, class_name };
    Kind kind = Kind::any;
    std::string name;
};

struct SheetRule {
    std::vector<SelectorKey> keys;          // one per selector of its list
    std::vector<Declaration> declarations;  // views into the texts that StyleSheets keeps
};

class StyleSheets {
public:
    // The sheets of a drawing: the character data of every `style` element
    // outside `cuts` (whatever its type), each sheet that an xml-stylesheet
    // processing instruction names by a data URL, and each that one of these
    // imports by a data URL (`@import`); the rules inside the blocks of other
    // at-rules count too. librsvg reads no other URL in a drawing loaded
    // without a base file. `cuts` are sorted, disjoint ranges of the text
    // that librsvg is not given.
    static StyleSheets of(const horavelle_platform::xml::Document& document, std::string_view text,
                          std::span<const horavelle_platform::xml::ByteRange> cuts);

    std::span<const SheetRule> rules() const { return rules_; }

    // The declarations of every rule whose selector may match the element (a
    // rule with several such selectors once for each), in no set order.
    std::vector<const Declaration*> declarations_for(const horavelle_platform::xml::Node& element) const;

    // Whether some sheet could not be read: a data URL that does not decode,
    // or imports or blocks nested deeper than MAX_NESTING. What it declares
    // is then unknown.
    bool incomplete() const { return incomplete_; }

    // Imported sheets and blocks of at-rules inside one another, at most.
    static constexpr std::size_t MAX_NESTING = 16;

private:
    void index();

    std::vector<std::unique_ptr<std::string>> texts_;  // decoded sheets, which the rules view
    std::vector<SheetRule> rules_;
    bool incomplete_ = false;
    // Rules by what their keys ask for.
    std::vector<std::size_t> any_;
    std::unordered_map<std::string, std::vector<std::size_t>> by_type_, by_id_, by_class_;
};

// The text in ASCII lower case.
std::string ascii_lower(std::string_view text);

}  // namespace horavelle_core::svg::raster::detail
