// Deciding when the look of the face changes, and building the new look.

#include "horavelle_core/renderer/svg/renderer/style.hpp"

#include <algorithm>

#include "horavelle_core/svg/recolor.hpp"

namespace horavelle_core::renderer::svg::renderer {
namespace {

namespace rules = metadata::rules;

bool same_values(const RuleValues& a, const RuleValues& b) {
    return std::ranges::equal(a, b, rules::same_rule_value);
}

}  // namespace

StyleTracker::StyleTracker(std::string face_svg, FaceMetadata metadata)
    : face_svg_(std::move(face_svg)), metadata_(std::move(metadata)) {}

StyleUpdate StyleTracker::update(const TimeOfDay& time) {
    // A look that cannot change with the time is built once.
    if (last_values_ && !rules::depends_on_time(metadata_)) return std::nullopt;

    RuleValues values = rules::evaluate_formula_items(metadata_.rules, time);
    // size_factor never gives a not-a-number, so the exact comparison below
    // cannot see a change where there is none.
    const float size = rules::size_factor(metadata_, time).value_or(default_size_factor);

    std::optional<FadeDuration> fade;
    if (last_values_) {
        if (size == last_size_ && same_values(values, *last_values_)) return std::nullopt;
        fade = rules::longest_changed_fade(metadata_.rules, *last_values_, values);
    }

    // Kept before any text work, so that results whose look cannot be built
    // are not tried again on every frame.
    last_values_ = values;
    last_size_ = size;

    const auto lists = rules::build_hide_and_recolour_lists(metadata_.rules, values);
    auto recoloured = horavelle_core::svg::recolor::recolour_svg(face_svg_, lists.recolour);
    if (!recoloured) return std::unexpected(std::move(recoloured.error()));

    ClockStyle style;
    style.background_svg = background_svg(*recoloured, metadata_.elements, lists.hidden_ids);
    style.face_svg = std::move(*recoloured);
    style.elements = retain_visible_elements(metadata_.elements, lists.hidden_ids);
    style.fade = fade;
    style.size_factor = size;
    return style;
}

}  // namespace horavelle_core::renderer::svg::renderer
