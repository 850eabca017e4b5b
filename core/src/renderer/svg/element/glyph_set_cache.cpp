// The per-pass cache of glyph sets, under one mutex.

#include "horavelle_core/renderer/svg/element.hpp"

namespace horavelle_core::renderer::svg::element {

std::expected<std::shared_ptr<const GlyphSet>, std::string> GlyphSetCache::get_or_build(std::string_view name,
                                                                                        const Build& build) {
    std::unique_lock lock(mutex_);
    if (poisoned_) return std::unexpected(std::string("Glyph set cache is poisoned"));
    if (const auto found = sets_.find(name); found != sets_.end()) return found->second;

    // The build runs under the lock so that a set is never built twice. When it
    // ends by an exception the cache cannot tell what state it left, so every
    // later caller is refused.
    struct Poison {
        bool& flag;
        bool armed = true;
        ~Poison() {
            if (armed) flag = true;
        }
    } poison{poisoned_};
    auto built = build();
    poison.armed = false;
    if (!built) return std::unexpected(std::move(built.error()));
    sets_.emplace(std::string(name), *built);
    return std::move(*built);
}

std::size_t GlyphSetCache::size() const {
    std::lock_guard lock(mutex_);
    return sets_.size();
}

}  // namespace horavelle_core::renderer::svg::element
