#pragma once
// A group of the face whose first text shows its formula's value as a whole
// number. The value is written into the face text and the group rasterised
// anew only when the value changes, and only when no other digit of the pass
// shows that group with that value: digits share their pictures through the
// pass's GroupPictureCache.
//
// `prepare` draws the value 0 on the thread that calls it. Every later value is
// drawn by a job (on a worker thread in the program) while frames go on showing
// the last picture; `update` takes the new picture in the first frame after the
// job has ended. One job at a time: a value that changes while a job runs is
// drawn when the job has ended, as it is then, so values that came and went
// meanwhile are never drawn.

#include "horavelle_core/renderer/svg/element.hpp"
#include "horavelle_core/renderer/svg/jobs.hpp"
#include "horavelle_core/renderer/svg/jobs/channel.hpp"

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace horavelle_core::renderer::svg::element {

// The value in decimal: digits only, no sign, no leading zeros (0, 7, 42).
// Only these characters ever go into the face text.
std::string digit_text(std::uint32_t value);

class DigitRenderer final : public ElementRenderer {
public:
    // Refuses a transform other than Text with "DigitRenderer requires Text transform, got {:?}".
    // `run_job` starts the jobs that draw new values; none: each on a detached
    // thread of its own.
    static std::expected<std::unique_ptr<DigitRenderer>, std::string> create(metadata::parser::ClockElement element,
                                                                            jobs::RunJob run_job = {});

    // Also abandons a job of the last pass: its picture, of another size or
    // style, is never shown.
    std::expected<void, std::string> prepare(const PrepareContext& context) override;
    void update(wgpu::Queue& queue, const TimeOfDay& time) override;
    void render(wgpu::RenderPass& pass, const TimeOfDay& time) override;
    bool result_waiting() const override;

    const metadata::parser::ClockElement& element() const { return element_; }
    // The value the texture shows; none before the first prepare.
    std::optional<std::uint32_t> shown() const { return shown_; }
    // The value a job draws now; none while no job runs.
    std::optional<std::uint32_t> drawing() const;

    // The picture the renderer draws: none before the first prepare; shared
    // with the digits of its pass that show the same group with the same value.
    const GroupPictureCache::Picture& picture() const { return texture_; }

private:
    using Drawn = std::expected<GroupPictureCache::Picture, std::string>;
    struct Running {
        std::uint32_t value = 0;
        jobs::Receiver<Drawn> answer;
        std::chrono::steady_clock::time_point started;
    };

    DigitRenderer(metadata::parser::ClockElement element, metadata::formula::ValueExpression value_expr,
                  jobs::RunJob run_job);

    // Ends the job when it has answered: its picture is shown, or the value it
    // drew when it failed is given back.
    std::optional<std::uint32_t> take_answer();
    void start_job(std::uint32_t value);

    metadata::parser::ClockElement element_;
    metadata::formula::ValueExpression value_expr_;
    jobs::RunJob run_job_;
    // The last prepare's pass: its face text and its pictures, shared with the jobs.
    std::shared_ptr<GroupPictureCache> pictures_;
    PixelSize box_size_{};
    std::optional<wgpu::Device> device_;
    std::optional<wgpu::Queue> queue_;
    std::optional<std::uint32_t> shown_;
    GroupPictureCache::Picture texture_;
    std::optional<Running> job_;
};

}  // namespace horavelle_core::renderer::svg::element
