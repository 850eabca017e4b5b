// The per-pass cache of group pictures, shared by the threads of a pass, and
// the pictures of groups as the face draws them.

#include "horavelle_core/renderer/svg/element.hpp"

#include "renderer/svg/element/group_picture.hpp"

#include <algorithm>

namespace horavelle_core::renderer::svg::element {

namespace {
// Below this many entries the map is not swept at all.
constexpr std::size_t least_sweep = 16;
}  // namespace

GroupPictureCache::GroupPictureCache(std::string face_svg) : face_svg_(std::move(face_svg)), sweep_at_(least_sweep) {}

std::expected<GroupPictureCache::Picture, std::string> GroupPictureCache::get_or_draw(
    std::string_view group, std::optional<std::string_view> text, const Draw& draw) {
    Key key{std::string(group), text ? std::optional<std::string>(*text) : std::nullopt};
    std::unique_lock lock(mutex_);
    auto found = pictures_.find(key);
    while (found != pictures_.end()) {
        if (auto shown = found->second.picture.lock()) return shown;
        if (!found->second.drawing) break;
        // Another caller draws it: its picture, when it succeeds, is this one.
        drawn_.wait(lock);
        found = pictures_.find(key);
    }
    if (found == pictures_.end()) {
        // A digit that counts leaves a picture behind at every change; sweeping
        // them out whenever the map has doubled keeps it to about twice the
        // pictures shown, at a constant cost per picture drawn. An entry being
        // drawn stays: its drawer comes back to it.
        if (pictures_.size() >= sweep_at_) {
            std::erase_if(pictures_,
                          [](const auto& entry) { return !entry.second.drawing && entry.second.picture.expired(); });
            sweep_at_ = std::max(least_sweep, 2 * pictures_.size());
        }
        found = pictures_.emplace(std::move(key), Entry{}).first;
    }
    // Only the drawer removes or changes its entry until `drawing` is false
    // again, so `found` stays valid while the lock is let go.
    found->second.drawing = true;
    lock.unlock();

    // Nothing is stored before the draw succeeds, so a draw that fails or throws
    // leaves the cache as it was.
    const auto give_up = [&] {
        {
            std::lock_guard relock(mutex_);
            pictures_.erase(found);
        }
        drawn_.notify_all();
    };
    std::expected<gpu::TextureBinding, std::string> drawn;
    try {
        drawn = draw();
    } catch (...) {
        give_up();
        throw;
    }
    if (!drawn) {
        give_up();
        return std::unexpected(std::move(drawn.error()));
    }
    auto picture = std::make_shared<const gpu::TextureBinding>(std::move(*drawn));
    {
        std::lock_guard relock(mutex_);
        found->second.picture = picture;
        found->second.drawing = false;
    }
    drawn_.notify_all();
    return picture;
}

std::size_t GroupPictureCache::size() const {
    std::lock_guard lock(mutex_);
    return static_cast<std::size_t>(
        std::ranges::count_if(pictures_, [](const auto& entry) { return !entry.second.picture.expired(); }));
}

std::expected<GroupPictureCache::Picture, std::string> group_picture(const PrepareContext& context,
                                                                     std::string_view group, std::string_view label) {
    return context.group_pictures->get_or_draw(
        group, std::nullopt, [&]() -> std::expected<gpu::TextureBinding, std::string> {
            auto pixmap = horavelle_core::svg::raster::render_group_at_window_scale(
                context.tree, group, context.box_size.width, context.box_size.height);
            if (!pixmap) return std::unexpected(std::move(pixmap.error()));
            return gpu::create_texture_bind_group(context.device, context.queue, *pixmap, label);
        });
}

}  // namespace horavelle_core::renderer::svg::element
