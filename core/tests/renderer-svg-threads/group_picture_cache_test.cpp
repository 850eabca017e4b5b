// The pass's picture cache asked for one picture by two threads at once.

#include "renderer-element/element_support.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

namespace {

using namespace element_test;
using namespace std::chrono_literals;

TEST(GroupPictureCacheOnThreads, ACallerAskingForAPictureBeingDrawnWaitsForThatDraw) {
    // The first caller's draw holds on until the second has asked (or a while,
    // should the second draw for itself, which is the fault this looks for).
    const struct {
        const char* name;
        bool first_succeeds;
    } cases[] = {{"the second shares the first's picture", true},
                 {"the second draws when the first fails", false}};
    for (const auto& c : cases) {
        el::GroupPictureCache cache("<svg/>");
        std::atomic<bool> second_drew = false;
        std::promise<void> first_drawing;
        std::expected<el::GroupPictureCache::Picture, std::string> first, second;
        std::thread first_caller([&] {
            first = cache.get_or_draw("g", "1", [&]() -> std::expected<rg::TextureBinding, std::string> {
                first_drawing.set_value();
                const auto until = std::chrono::steady_clock::now() + 200ms;
                while (!second_drew && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(1ms);
                if (!c.first_succeeds) return std::unexpected("no picture");
                return rg::TextureBinding{};
            });
        });
        first_drawing.get_future().wait();
        std::thread second_caller([&] {
            second = cache.get_or_draw("g", "1", [&] {
                second_drew = true;
                return std::expected<rg::TextureBinding, std::string>();
            });
        });
        first_caller.join();
        second_caller.join();
        ASSERT_TRUE(second.has_value()) << c.name;
        if (c.first_succeeds) {
            ASSERT_TRUE(first.has_value()) << c.name;
            EXPECT_EQ(*first, *second) << c.name;
            EXPECT_FALSE(second_drew) << c.name;
        } else {
            EXPECT_EQ(first.error(), "no picture") << c.name;
            EXPECT_TRUE(second_drew) << c.name;
        }
        EXPECT_EQ(cache.size(), 1u) << c.name;
    }
}

}  // namespace
