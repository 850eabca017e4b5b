#pragma once
// The look of an SVG face and when it changes.
//
// The tracker evaluates the face's show, tint and fill rules and its size
// formula, and when a result differs from the last evaluation it builds a new
// ClockStyle: the recoloured face, the background without the moving and the
// hidden parts, the elements that stay visible, the crossfade time and the size.
//
//     StyleTracker tracker(face_svg, std::move(metadata));
//     auto update = tracker.update(now);
//     if (!update) logger.warn("The clock keeps its look: {}", update.error());
//     else if (*update) start_restyle(std::move(**update));   // else: no change
//
// Used on one thread; a ClockStyle is plain data that may move to a worker.

#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "horavelle_core/metadata/model.hpp"
#include "horavelle_core/metadata/rules.hpp"
#include "horavelle_core/time_of_day.hpp"

namespace horavelle_core::renderer::svg::renderer {

using metadata::parser::ClockElement;
using metadata::parser::FaceMetadata;
using metadata::parser::FadeDuration;
using metadata::rules::RuleValues;

// The share of the window the clock box takes when the face gives no size.
inline constexpr float default_size_factor = 0.9f;

// One look of the face, built when a rule or the size changed.
struct ClockStyle {
    std::string face_svg;                // recoloured, every element still in it
    std::string background_svg;          // face_svg without the elements' and the hidden ids
    std::vector<ClockElement> elements;  // the elements whose id is not hidden, in face order
    std::optional<FadeDuration> fade;    // crossfade time; none for the first look or no faded change
    float size_factor = default_size_factor;
};

// An error text, no change (an empty optional), or a new look.
using StyleUpdate = std::expected<std::optional<ClockStyle>, std::string>;

class StyleTracker {
public:
    StyleTracker(std::string face_svg, FaceMetadata metadata);

    // Evaluates the rules and the size at `time` and builds a new look when a
    // result differs from the last evaluation (always on the first call, and
    // on the first call after forget_last_values). A face whose rules and size
    // do not depend on the time is evaluated only once. The new results are
    // kept even when the look cannot be built, so the same results do not fail
    // again; the error is the recolouring's.
    StyleUpdate update(const TimeOfDay& time);

    // The next update builds the current look anew, without a fade.
    void forget_last_values() { last_values_.reset(); }

    const std::string& face_svg() const { return face_svg_; }
    const FaceMetadata& metadata() const { return metadata_; }
    // The rule values of the last evaluation that found a change; none before the first.
    const std::optional<RuleValues>& last_values() const { return last_values_; }
    // The size factor of that evaluation; meaningful only while last_values() is set.
    float last_size() const { return last_size_; }

private:
    std::string face_svg_;
    FaceMetadata metadata_;
    std::optional<RuleValues> last_values_;
    float last_size_ = default_size_factor;
};

// The SVG ids an element takes from the background: its own id first, then the
// pivot marker of a hand, or the ten frames id_0..id_9 of a sprite, or the ten
// glyphs prefix_0..prefix_9 and the marker of a sprite drawn from a glyph set.
std::vector<std::string> occupied_ids(const ClockElement& element);

// The occupied ids of every element in order, then the hidden ids; nothing is
// sorted or merged.
std::vector<std::string> background_strip_ids(std::span<const ClockElement> elements,
                                              std::span<const std::string> hidden_ids);

// `svg` without the elements named by background_strip_ids. When the text
// cannot be cut, logs "Clock elements stay in the background: {}" and gives
// the text unchanged.
std::string background_svg(std::string_view svg, std::span<const ClockElement> elements,
                           std::span<const std::string> hidden_ids);

// The elements whose own id is not hidden, in their order.
std::vector<ClockElement> retain_visible_elements(std::vector<ClockElement> elements,
                                                  std::span<const std::string> hidden_ids);

}  // namespace horavelle_core::renderer::svg::renderer
