// The process-wide font database: fontconfig's system fonts, with the generic
// families mapped to the fonts face drawings are written for.

#include "horavelle_platform/log.hpp"
#include "horavelle_core/svg/raster.hpp"
#include "missing_glyphs.hpp"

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
    explicit FontconfigDatabase(FcConfig* config) : config_(config), coverage_(FcCharSetCreate()) {
        if (!config_) return;
        for (FcSetName set : {FcSetSystem, FcSetApplication}) {
            const FcFontSet* fonts = FcConfigGetFonts(config_, set);
            if (!fonts) continue;
            count_ += static_cast<std::size_t>(fonts->nfont);
            for (int i = 0; i < fonts->nfont; ++i) {
                // Text layout uses scalable fonts only.
                FcBool scalable = FcFalse;
                FcCharSet* characters = nullptr;
                if (FcPatternGetBool(fonts->fonts[i], FC_SCALABLE, 0, &scalable) != FcResultMatch || !scalable) continue;
                if (FcPatternGetCharSet(fonts->fonts[i], FC_CHARSET, 0, &characters) != FcResultMatch) continue;
                if (coverage_) FcCharSetMerge(coverage_, characters, nullptr);
            }
        }
    }
    ~FontconfigDatabase() {
        if (coverage_) FcCharSetDestroy(coverage_);
        if (config_) FcConfigDestroy(config_);
    }
    std::size_t face_count() const override { return count_; }
    bool covers(char32_t character) const { return coverage_ && FcCharSetHasChar(coverage_, character); }

private:
    FcConfig* config_ = nullptr;
    FcCharSet* coverage_ = nullptr;  // what the scalable fonts have glyphs for, together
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

std::shared_ptr<const FontconfigDatabase> the_database() {
    static std::once_flag once;
    static std::shared_ptr<const FontconfigDatabase> database;
    std::call_once(once, [] {
        auto built = std::make_shared<FontconfigDatabase>(build_config());
        logger.debug("Loaded system fonts: {} faces", built->face_count());
        database = std::move(built);
    });
    return database;
}

}  // namespace

std::shared_ptr<const FontDatabase> font_database() { return the_database(); }

bool detail::any_font_covers(char32_t character) { return the_database()->covers(character); }

}  // namespace horavelle_core::svg::raster

#if defined(__SANITIZE_ADDRESS__)
// Text layout keeps fontconfig patterns in caches that live until the process
// ends and are never handed back; LeakSanitizer reports them at exit. The
// function lives here so that every program that can lay out text links it.
// Weak: a program that lists its own suppressions replaces this list and must
// carry "leak:libfontconfig.so" in its own.
extern "C" __attribute__((weak)) const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
#endif
