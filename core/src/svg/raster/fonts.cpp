// The process-wide font database: fontconfig's system fonts, with the generic
// families mapped to the fonts face drawings are written for.

#include "horavelle_platform/log.hpp"
#include "horavelle_core/svg/raster.hpp"

#include <fontconfig/fontconfig.h>

#include <mutex>

namespace horavelle_core::svg::raster {

namespace {

constexpr horavelle_platform::log::Target logger{"horavelle_core::svg::raster"};

// Loaded before the system's own rules, so that fontconfig's metric aliases
// (Times New Roman to Liberation Serif and so on) then apply to these names.
constexpr const char* GENERIC_FAMILIES = R"(<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd">
<fontconfig>
  <alias binding="strong"><family>serif</family><prefer><family>Times New Roman</family></prefer></alias>
  <alias binding="strong"><family>sans-serif</family><prefer><family>Arial</family></prefer></alias>
  <alias binding="strong"><family>cursive</family><prefer><family>Comic Sans MS</family></prefer></alias>
  <alias binding="strong"><family>fantasy</family><prefer><family>Impact</family></prefer></alias>
  <alias binding="strong"><family>monospace</family><prefer><family>Courier New</family></prefer></alias>
</fontconfig>
)";

class FontconfigDatabase final : public FontDatabase {
public:
    explicit FontconfigDatabase(FcConfig* config) : config_(config) {
        if (!config_) return;
        for (FcSetName set : {FcSetSystem, FcSetApplication}) {
            if (const FcFontSet* fonts = FcConfigGetFonts(config_, set)) count_ += static_cast<std::size_t>(fonts->nfont);
        }
    }
    ~FontconfigDatabase() {
        if (config_) FcConfigDestroy(config_);
    }
    std::size_t face_count() const override { return count_; }

private:
    FcConfig* config_ = nullptr;
    std::size_t count_ = 0;
};

FcConfig* build_config() {
    FcConfig* config = FcConfigCreate();
    if (!config) return nullptr;
    FcConfigParseAndLoadFromMemory(config, reinterpret_cast<const FcChar8*>(GENERIC_FAMILIES), FcTrue);
    // The system's configuration: font folders, caches and aliases.
    FcConfigParseAndLoad(config, nullptr, FcTrue);
    if (!FcConfigBuildFonts(config)) {
        FcConfigDestroy(config);
        return nullptr;
    }
    // Text layout finds its fonts through the current configuration.
    FcConfigSetCurrent(config);
    return config;
}

}  // namespace

std::shared_ptr<const FontDatabase> font_database() {
    static std::once_flag once;
    static std::shared_ptr<const FontDatabase> database;
    std::call_once(once, [] {
        auto built = std::make_shared<FontconfigDatabase>(build_config());
        logger.debug("Loaded system fonts: {} faces", built->face_count());
        database = std::move(built);
    });
    return database;
}

}  // namespace horavelle_core::svg::raster

#if defined(__SANITIZE_ADDRESS__)
// Text layout keeps fontconfig patterns in caches that live until the process
// ends and are never handed back; LeakSanitizer reports them at exit. The
// function lives here so that every program that can lay out text links it.
// Weak: a program that lists its own suppressions replaces this list and must
// carry "leak:libfontconfig.so" in its own.
extern "C" __attribute__((weak)) const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
#endif
