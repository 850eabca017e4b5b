// Drawings with images are screened on several threads at once (the workers
// parse the face's texts side by side), each thread getting the answer that
// one thread alone gets.

#include "horavelle_core/svg/raster.hpp"
#include "svg-raster/image_headers.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace raster = horavelle_core::svg::raster;
using namespace image_headers;

// One thread's answers are collected first as the reference, then four threads screen the same two
// texts five times each and must agree with it.
TEST(ImagesOnThreads, ScreeningGivesEachThreadTheSameAnswer) {
    // A drawing that itself embeds a PNG, so screening the outer text meets an image inside an
    // image.
    const std::string nested = fmt::format(R"(<svg xmlns="http://www.w3.org/2000/svg" width="8" height="8"><image width="8" height="8" href="{}"/></svg>)",
                                           data_url("image/png", png(8, 8)));
    const std::string images = fmt::format(
        R"(<image width="8" height="8" href="{}"/><image width="8" height="8" href="{}"/>)"
        R"(<image width="8" height="8" href="{}"/><image width="8" height="8" href="{}"/>)",
        data_url("image/png", png(16, 16)), data_url("", gif(12, 12)), data_url("image/svg+xml", nested),
        data_url("image/x-icns", icns_holding(png(32, 32))));
    auto drawing = [](const std::string& body) {
        return R"(<svg xmlns="http://www.w3.org/2000/svg" width="64" height="64">)" + body + "</svg>";
    };
    // The second text is the first plus a PNG 40000 pixels wide, which gets it refused, so the
    // threads go through both the accepting and the refusing path.
    const std::string texts[] = {
        drawing(images),
        drawing(images + fmt::format(R"(<image id="big" href="{}"/>)", data_url("image/png", png(40000, 8)))),
    };
    std::vector<std::string> alone;
    for (const auto& text : texts) {
        auto tree = raster::parse_svg_tree(text);
        alone.push_back(tree ? "parsed" : tree.error());
    }
    // Without these two checks the comparison could pass with both texts accepted or both refused.
    ASSERT_EQ(alone[0], "parsed");
    ASSERT_NE(alone[1], "parsed");

    constexpr int threads = 4, rounds = 5;
    // Sized before any thread starts: each thread appends to its own inner vector alone, so no
    // lock is needed and the outer one never moves.
    std::vector<std::vector<std::string>> answers(threads);
    std::vector<std::thread> running;
    for (int t = 0; t < threads; ++t) {
        // t is copied because the loop changes it; the rest is shared by reference until the
        // joins.
        running.emplace_back([&, t] {
            for (int round = 0; round < rounds; ++round) {
                for (const auto& text : texts) {
                    auto tree = raster::parse_svg_tree(text);
                    answers[t].push_back(tree ? "parsed" : tree.error());
                }
            }
        });
    }
    for (auto& thread : running) thread.join();
    for (const auto& answer : answers) {
        ASSERT_EQ(answer.size(), std::size(texts) * rounds);
        // Answers alternate between the two texts, so of a thread's ten, answer 7 belongs to text
        // 7 % 2 = 1.
        for (std::size_t i = 0; i < answer.size(); ++i) EXPECT_EQ(answer[i], alone[i % std::size(texts)]);
    }
}
