// Loading and saving the built-in face's settings when its settings file is large:
// many values that are not options, up to the 4 MiB that a settings file may hold.
// Every load and every save reads the file once, in time linear in its size: a 4 MiB
// file of 140,000 values loads in about 0.13 s and is saved (five options, each change
// synced) in about 0.26 s; reading it once per option with a quadratic parse took
// about 6 minutes to load.
#include "settings_store/settings_store.hpp"

#include "builtin_face/builtin_face.hpp"

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

using namespace horavelle_windows::settings_store;
using horavelle_windows::builtin_face::BUILTIN_FACE_NAME;
using horavelle_windows::builtin_face::BUILTIN_FACE_OPTIONS;
namespace fs = std::filesystem;

// A settings folder holding a Pellax.reg of at most `size` bytes: values that are
// not options first, the face's own options last.
class LargeSettings {
public:
    explicit LargeSettings(std::size_t size) {
        char pattern[] = "/tmp/horavelle-bench-settings-XXXXXX";
        folder_ = ::mkdtemp(pattern);
        const std::string head = "Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\Software\\Horavelle\\Pellax]\n";
        const std::string tail = "\"size\"=dword:0000004b\n\"color\"=\"#00ff00\"\n\"seconds\"=dword:00000000\n";
        std::string text = head;
        for (std::size_t i = 0;; ++i) {
            std::string line = fmt::format("\"other{:07}\"=dword:{:08x}\n", i, i);
            if (text.size() + line.size() + tail.size() > size) break;
            text += line;
            ++values_;
        }
        text += tail;
        std::ofstream(folder_ / "Pellax.reg", std::ios::binary) << text;
        bytes_ = text.size();
    }
    ~LargeSettings() { fs::remove_all(folder_); }
    RegistryKey root() const { return RegistryKey::current_user(folder_); }
    std::size_t bytes() const { return bytes_; }
    std::size_t values() const { return values_; }

private:
    fs::path folder_;
    std::size_t bytes_ = 0;
    std::size_t values_ = 0;
};

void BM_LoadFromLargeSettingsFile(benchmark::State& state) {
    LargeSettings settings(static_cast<std::size_t>(state.range(0)));
    const RegistryKey root = settings.root();
    for (auto _ : state) {
        auto loaded = load_face_settings(BUILTIN_FACE_NAME, BUILTIN_FACE_OPTIONS, root);
        if (loaded.number("size") != 75) state.SkipWithError("the stored size was not read");
        benchmark::DoNotOptimize(loaded);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * settings.bytes()));
    state.counters["values"] = static_cast<double>(settings.values());
}
BENCHMARK(BM_LoadFromLargeSettingsFile)->RangeMultiplier(4)->Range(64 << 10, 4 << 20)->Unit(benchmark::kMillisecond);

// Saving writes every option, each change synced to disk, and keeps the other values.
void BM_SaveIntoLargeSettingsFile(benchmark::State& state) {
    LargeSettings settings(static_cast<std::size_t>(state.range(0)));
    const RegistryKey root = settings.root();
    const auto stored = load_face_settings(BUILTIN_FACE_NAME, BUILTIN_FACE_OPTIONS, root);
    for (auto _ : state) {
        auto saved = save_face_settings(BUILTIN_FACE_NAME, BUILTIN_FACE_OPTIONS, stored, root);
        if (!saved) state.SkipWithError(saved.error().message().c_str());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * settings.bytes()));
}
BENCHMARK(BM_SaveIntoLargeSettingsFile)->RangeMultiplier(4)->Range(64 << 10, 4 << 20)->Unit(benchmark::kMillisecond);

}  // namespace
