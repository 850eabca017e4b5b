// The digit: a group whose first text shows a whole number, each new value
// drawn by a job.

#include "horavelle_core/renderer/svg/element_digit.hpp"

#include "horavelle_platform/fatal.hpp"
#include "horavelle_platform/log.hpp"
#include "horavelle_core/svg/processor.hpp"
#include "horavelle_core/timing.hpp"
#include "renderer/svg/element/whole_value.hpp"

#include <fmt/format.h>

#include <charconv>

namespace horavelle_core::renderer::svg::element {

namespace {

constexpr horavelle_platform::log::Target logger{"horavelle_core::renderer::svg::element::digit"};

// The group `id` drawn with `value` from the pass's face text at the box size.
// The face text parsed before with another number in the same place, so a
// parse failure here ends the process ("Failed to parse SVG").
std::expected<gpu::TextureBinding, std::string> draw_value(const GroupPictureCache& pictures, const std::string& id,
                                                           PixelSize box_size, const wgpu::Device& device,
                                                           wgpu::Queue& queue, std::uint32_t value) {
    const std::string svg_text =
        horavelle_core::svg::processor::replace_element_text(pictures.face_svg(), id, digit_text(value));
    auto tree = horavelle_core::svg::raster::parse_svg_tree(svg_text);
    // Only the digits of one text node changed in a text that parsed before.
    if (!tree) horavelle_platform::fatal("Failed to parse SVG");
    auto pixmap = horavelle_core::svg::raster::render_group_at_window_scale(*tree, id, box_size.width, box_size.height);
    if (!pixmap) return std::unexpected(std::move(pixmap.error()));
    return gpu::create_texture_bind_group(device, queue, *pixmap, fmt::format("{} Texture", id));
}

// The picture of `value`: one a digit of the pass shows or another job draws,
// or drawn. Every digit of a pass draws from the same face text at the same
// size, so the group and the text decide the picture.
std::expected<GroupPictureCache::Picture, std::string> picture_of(GroupPictureCache& pictures, const std::string& id,
                                                                  PixelSize box_size, const wgpu::Device& device,
                                                                  wgpu::Queue& queue, std::uint32_t value) {
    return pictures.get_or_draw(id, digit_text(value),
                                [&] { return draw_value(pictures, id, box_size, device, queue, value); });
}

}  // namespace

std::string digit_text(std::uint32_t value) {
    // std::to_chars of an unsigned number writes decimal digits only: nothing
    // that could be read as markup reaches the face text.
    char buffer[16];
    const auto result = std::to_chars(std::begin(buffer), std::end(buffer), value);
    return std::string(buffer, result.ptr);
}

DigitRenderer::DigitRenderer(metadata::parser::ClockElement element, metadata::formula::ValueExpression value_expr,
                             jobs::RunJob run_job)
    : element_(std::move(element)), value_expr_(std::move(value_expr)), run_job_(std::move(run_job)) {
    if (!run_job_) run_job_ = jobs::spawn_detached;
}

std::expected<std::unique_ptr<DigitRenderer>, std::string> DigitRenderer::create(
    metadata::parser::ClockElement element, jobs::RunJob run_job) {
    const auto* text = std::get_if<metadata::parser::Text>(&element.transform);
    if (text == nullptr) {
        return std::unexpected(fmt::format("DigitRenderer requires Text transform, got {}",
                                           metadata::parser::debug_string(element.transform)));
    }
    auto value_expr = text->value_expr;
    return std::unique_ptr<DigitRenderer>(
        new DigitRenderer(std::move(element), std::move(value_expr), std::move(run_job)));
}

std::expected<void, std::string> DigitRenderer::prepare(const PrepareContext& context) {
    job_.reset();
    pictures_ = context.group_pictures;
    box_size_ = context.box_size;
    device_ = context.device;
    queue_ = context.queue;
    auto picture = picture_of(*pictures_, element_.id, box_size_, context.device, context.queue, 0);
    if (!picture) return std::unexpected(std::move(picture.error()));
    texture_ = std::move(*picture);
    shown_ = 0;
    return {};
}

std::optional<std::uint32_t> DigitRenderer::take_answer() {
    if (!job_) return std::nullopt;
    auto answer = job_->answer.try_receive();
    if (std::holds_alternative<jobs::Pending>(answer)) return std::nullopt;
    const std::uint32_t value = job_->value;
    const auto taken_after = std::chrono::steady_clock::now() - job_->started;
    job_.reset();
    auto* drawn = std::get_if<Drawn>(&answer);
    if (drawn == nullptr || !*drawn) {
        logger.debug("Digit '{}' keeps its picture: {}", element_.id,
                     drawn == nullptr ? std::string("the job ended without an answer") : drawn->error());
        return value;
    }
    texture_ = std::move(**drawn);
    shown_ = value;
    logger.debug("Digit '{}' shows {}, taken {} after its job began", element_.id, value,
                 timing::format_duration(taken_after));
    return std::nullopt;
}

void DigitRenderer::start_job(std::uint32_t value) {
    auto [sender, answer] = jobs::oneshot_channel<Drawn>();
    job_ = Running{value, std::move(answer), std::chrono::steady_clock::now()};
    // The job owns what it reads: the renderer may be gone before it ends, and
    // its picture is then dropped on its own thread.
    run_job_([sender = std::move(sender), pictures = pictures_, id = element_.id, box_size = box_size_,
              device = *device_, queue = *queue_, value]() mutable {
        std::move(sender).send(picture_of(*pictures, id, box_size, device, queue, value));
    });
}

void DigitRenderer::update(wgpu::Queue&, const TimeOfDay& time) {
    const std::uint32_t value = whole_value(value_expr_, time);
    // A value that cannot be drawn keeps the last picture and `shown`. Since
    // the group drew with "0" in `prepare`, only a GPU error, which may pass,
    // or a text that leaves the group nothing to draw fails; it is tried again
    // at the next update, not in the frame that learns of it, so that a value
    // that keeps failing costs a draw per regular frame, as any other change.
    const std::optional<std::uint32_t> failed = take_answer();
    if (job_ || !pictures_ || shown_ == value || failed == value) return;
    start_job(value);
}

void DigitRenderer::render(wgpu::RenderPass& pass, const TimeOfDay&) {
    if (!texture_) return;
    pass.set_bind_group(0, texture_->bind_group);
    pass.draw_indexed(6, 1, 0, 0, 0);
}

bool DigitRenderer::result_waiting() const { return job_ && job_->answer.ready(); }

std::optional<std::uint32_t> DigitRenderer::drawing() const {
    if (!job_) return std::nullopt;
    return job_->value;
}

}  // namespace horavelle_core::renderer::svg::element
