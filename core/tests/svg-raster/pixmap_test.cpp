/*
 * Checks the pixel map's contract through its public calls: which sizes can be made, that a new
 * map is all zero bytes, and how pixels lie in memory. Creation returns an optional, so tests that
 * go on to use the map assert it first. Filling, raw bytes and single pixel reads are checked
 * against each other on one buffer.
 */
#include "horavelle_core/svg/raster.hpp"

#include <gtest/gtest.h>

#include <algorithm>

namespace raster = horavelle_core::svg::raster;

TEST(Pixmap, NewPixmapIsTransparentWithFourBytesPerPixel) {
    auto pixmap = raster::Pixmap::create(3, 2);
    ASSERT_TRUE(pixmap);
    EXPECT_EQ(pixmap->size(), (raster::PixelSize{3, 2}));
    EXPECT_EQ(pixmap->data().size(), 24u);
    for (auto byte : pixmap->data()) EXPECT_EQ(byte, 0);
}

TEST(Pixmap, NewPixmapIsTransparentWhereAnOpaqueOneWasReleased) {
    // Small maps reuse freed heap blocks, large ones come as fresh pages (from
    // 4 MiB on, 1024 x 1024): each must start transparent whatever its memory
    // held.
    const raster::PixelSize sizes[] = {{3, 2}, {64, 64}, {1023, 1024}, {1024, 1024}, {2048, 2048}};
    for (const auto size : sizes) {
        // The fill at the end of a round leaves opaque bytes in memory that is freed there, so the
        // next round's map may land on them.
        for (int round = 0; round < 3; ++round) {
            auto pixmap = raster::Pixmap::create(size.width, size.height);
            ASSERT_TRUE(pixmap);
            const auto bytes = pixmap->data();
            const auto dirty = std::find_if(bytes.begin(), bytes.end(), [](std::uint8_t b) { return b != 0; });
            EXPECT_EQ(dirty, bytes.end()) << size.width << " x " << size.height << ", round " << round;
            pixmap->fill(255, 255, 255, 255);
        }
    }
}

TEST(Pixmap, SizesThatCannotBeMade) {
    struct Case {
        std::uint32_t width, height;
        bool made;
    };
    // The width limit is itself refused.
    for (const Case c : {Case{0, 1, false}, Case{1, 0, false}, Case{raster::PIXMAP_WIDTH_LIMIT, 1, false},
                         Case{1, 1, true}, Case{4096, 3, true}}) {
        EXPECT_EQ(raster::Pixmap::create(c.width, c.height).has_value(), c.made) << c.width << " x " << c.height;
    }
}

TEST(Pixmap, FillAndPixelUseRgbaOrderRowsFromTheTop) {
    auto pixmap = raster::Pixmap::create(2, 2);
    ASSERT_TRUE(pixmap);
    pixmap->fill(10, 20, 30, 40);
    // The index is (row * width + column) * 4, here 8.
    pixmap->data()[(1 * 2 + 0) * 4] = 99;  // row 1, column 0, red
    EXPECT_EQ(pixmap->pixel(0, 1)[0], 99);
    EXPECT_EQ(pixmap->pixel(1, 0)[2], 30);
    EXPECT_EQ(pixmap->pixel(1, 1)[3], 40);
    // Taking the bytes consumes the map, so this comes last.
    auto bytes = std::move(*pixmap).take_data();
    EXPECT_EQ(bytes.size(), 16u);
}
