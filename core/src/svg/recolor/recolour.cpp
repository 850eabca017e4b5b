// Recolouring an SVG text by byte-range edits of its colour values.

#include "horavelle_platform/log.hpp"
#include "horavelle_core/svg/processor.hpp"
#include "horavelle_core/svg/recolor.hpp"

#include <cmath>
#include <map>
#include <optional>
#include <unordered_set>

namespace horavelle_core::svg::recolor {

namespace {

constexpr horavelle_platform::log::Target logger{"horavelle_core::svg::recolor"};

namespace xml = horavelle_platform::xml;

constexpr double full_turn = 6.283185307179586;
constexpr std::string_view paint_properties[] = {"fill", "stroke"};
constexpr std::string_view stop_properties[] = {"stop-color"};

bool is_quote(char c) { return c == '"' || c == '\''; }

// The fragment id of a url(#id) paint value, or nothing when the value is no
// url() or points elsewhere than into this document.
std::optional<std::string_view> url_fragment(std::string_view value, bool& is_url) {
    // Lets the caller tell two empty results apart: a value that is no url() may still be a hex
    // colour, while a url() to another place must be skipped. An unclosed url( counts as no url().
    is_url = false;
    if (!value.starts_with("url(")) return std::nullopt;
    const auto close = value.find(')', 4);
    if (close == std::string_view::npos) return std::nullopt;
    is_url = true;
    // For url( '#sky' ) the trimmed inner text is '#sky' in quotes; dropping the quotes and the
    // hash leaves sky.
    std::string_view inner = settings::trim_white_space(value.substr(4, close - 4));
    while (!inner.empty() && is_quote(inner.front())) inner.remove_prefix(1);
    while (!inner.empty() && is_quote(inner.back())) inner.remove_suffix(1);
    if (!inner.starts_with('#')) return std::nullopt;
    return inner.substr(1);
}

// Expects a hexadecimal digit. Any other character would fall through to the last line and give a
// meaningless number.
int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return c - 'A' + 10;
}

// The colour of a range that is_hex_color_range accepted.
Rgb read_hex_colour(std::string_view value) {
    // In the short form each digit stands for itself doubled, which is a multiplication by 17: c
    // is 12 and becomes 204, the same as cc.
    if (value.size() == 4) {
        return {static_cast<std::uint8_t>(hex_value(value[1]) * 17), static_cast<std::uint8_t>(hex_value(value[2]) * 17),
                static_cast<std::uint8_t>(hex_value(value[3]) * 17)};
    }
    // Each pair starts after the hash, so #1fa0c8 reads as 31, 160 and 200.
    const auto pair = [&](std::size_t i) { return static_cast<std::uint8_t>(hex_value(value[i]) * 16 + hex_value(value[i + 1])); };
    return {pair(1), pair(3), pair(5)};
}

// Moves a colour the way the reference moves to the new colour: lightness and chroma are scaled by
// the ratio of the two, and the hue is turned by their difference. Related shades thus keep their
// relation to each other.
Rgb shifted(Rgb colour, const RecolourTarget::Shift& shift) {
    const Oklch c = srgb_to_oklch(colour);
    const Oklch& ref = shift.reference;
    const Oklch& next = shift.new_colour;
    double lightness_factor = 1.0;
    // A black reference would divide by zero, so it leaves the lightness alone. With a reference
    // of 0.8 and a new lightness of 0.4, a colour at 0.6 ends at 0.3.
    if (ref.lightness > 0.0) {
        const double quotient = next.lightness / ref.lightness;
        if (quotient < 1.0) lightness_factor = quotient;  // a tint never lightens
    }
    Oklch out{c.lightness * lightness_factor, 0.0, 0.0};
    if (ref.chroma < 0.0001) {
        // A grey reference has no hue to turn from: every colour takes the new one's.
        out.chroma = next.chroma;
        out.hue = next.hue;
    } else {
        // Safe to divide because the branch above took references with almost no chroma. A result
        // too strong for sRGB is reduced later by oklch_to_srgb.
        out.chroma = c.chroma * next.chroma / ref.chroma;
        // std::fmod keeps the sign of its first argument, so a negative angle needs one more turn:
        // 0.5 + 1.0 - 2.0 gives -0.5, which becomes about 5.78.
        out.hue = std::fmod(c.hue + next.hue - ref.hue, full_turn);
        if (out.hue < 0.0) out.hue += full_turn;
    }
    return oklch_to_srgb(out);
}

// Finds the byte ranges to recolour. The document must have been parsed from this very text, since
// the ranges are offsets into it, and both must outlive the collector, which holds only a view and
// a reference.
class Collector {
public:
    Collector(std::string_view text, const xml::Document& doc) : text_(text), doc_(doc) {}

    // The colour ranges that recolouring the element with this id reaches.
    void collect_id(std::string_view id, std::vector<ByteRange>& out) const {
        const xml::NodeId element = processor::drawing_element_by_id(doc_, id);
        if (element == xml::no_node) {
            logger.warn("Recolor target {} not found in the drawing", id);
            return;
        }
        const xml::NodeId end = doc_.node(element).subtree_end;
        // The walk starts at the element itself and stops before subtree_end, so an id on a group
        // reaches the paints of its descendants too.
        for (xml::NodeId at = element; at < end; ++at) {
            const auto& node = doc_.node(at);
            if (!node.is_element()) continue;
            for (const ByteRange range : colour_value_ranges(text_, node, paint_properties)) {
                bool is_url = false;
                const auto fragment = url_fragment(range.in(text_), is_url);
                if (is_url) {
                    // A url() without a local fragment is passed over silently. A gradient's stops
                    // may lie outside the element's subtree, so they are looked up from the whole
                    // drawing.
                    if (fragment) collect_gradient(*fragment, out);
                } else if (is_hex_color_range(text_, range)) {
                    out.push_back(range);
                }
            }
        }
    }

private:
    // The stop colours of a gradient, following href chains to the gradient
    // that holds the stops; a chain that comes back on itself ends quietly.
    void collect_gradient(std::string_view gradient_id, std::vector<ByteRange>& out) const {
        xml::NodeId current = processor::drawing_element_by_id(doc_, gradient_id);
        std::unordered_set<xml::NodeId> visited;
        std::vector<xml::NodeId> stops;
        while (current != xml::no_node) {
            const xml::NodeId end = doc_.node(current).subtree_end;
            for (xml::NodeId at = current; at < end; ++at) {
                const auto& node = doc_.node(at);
                if (node.is_element() && node.local_name == "stop") stops.push_back(at);
            }
            // The first gradient in the chain with stops of its own wins, and its href is not
            // followed.
            if (!stops.empty()) break;
            // Without this check two gradients that refer to each other would keep the loop
            // running forever. With a to b to a, the second visit to a fails to insert and
            // returns.
            if (!visited.insert(current).second) return;  // a loop: no stops, no message
            const xml::Attribute* href = doc_.node(current).href();
            if (href == nullptr || !href->value.starts_with('#')) {
                // A missing href or one that leaves the document ends the chain, which leads to
                // the warning below.
                current = xml::no_node;
            } else {
                current = processor::drawing_element_by_id(doc_, std::string_view(href->value).substr(1));
            }
        }
        if (stops.empty()) {
            logger.warn("Gradient {} not found or has no stops", gradient_id);
            return;
        }
        for (const xml::NodeId stop : stops) {
            for (const ByteRange range : colour_value_ranges(text_, doc_.node(stop), stop_properties)) {
                if (is_hex_color_range(text_, range)) out.push_back(range);
            }
        }
    }

    std::string_view text_;
    const xml::Document& doc_;
};

}  // namespace

std::expected<std::string, std::string> recolour_svg(std::string_view svg, std::span<const RecolourRequest> requests) {
    const auto targets = prepare_recolour_targets(requests);
    // Shifts between equal colours have been dropped, so the list can be empty even when there
    // were requests. The text then goes back unparsed, even if it is malformed.
    if (targets.empty()) return std::string(svg);

    const auto doc = xml::parse(svg);
    if (!doc) return std::unexpected(fmt::format("Failed to parse SVG: {}", doc.error()));
    const Collector collector(svg, *doc);

    // By start offset: the first target to reach a value decides it.
    std::map<std::size_t, processor::TextEdit> edits;
    std::vector<ByteRange> ranges;
    for (const auto& target : targets) {
        ranges.clear();
        for (const auto& id : target.ids) collector.collect_id(id, ranges);
        for (const ByteRange range : ranges) {
            // Also covers a repeat within one target, for example two shapes that share a
            // gradient: its stops are collected twice but edited once.
            if (edits.contains(range.start)) continue;
            // Reads from the original text, never from an edited value, so shifts from several
            // requests do not add up.
            const Rgb written = read_hex_colour(range.in(svg));
            const Rgb colour = std::holds_alternative<Rgb>(target.change)
                                   ? std::get<Rgb>(target.change)
                                   : shifted(written, std::get<RecolourTarget::Shift>(target.change));
            edits.emplace(range.start, processor::TextEdit{range, settings::format_color(colour)});
        }
    }
    std::vector<processor::TextEdit> in_order;
    in_order.reserve(edits.size());
    // The map iterates by start offset, so the edits come out in text order whatever order the
    // targets reached them in.
    for (auto& [start, edit] : edits) in_order.push_back(std::move(edit));
    return processor::apply_edits(svg, std::move(in_order));
}

}  // namespace horavelle_core::svg::recolor
