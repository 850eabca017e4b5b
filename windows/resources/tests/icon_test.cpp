// The icon group and its six images, checked against the PNG pictures they
// were made from.

#include <cairo.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "compiled_resources.hpp"

namespace {

using namespace horavelle_test::res;

// Checks the compiled icon resources in two directions: the group against a fixed table of
// expected sizes and ids, and each bitmap against the PNG of the same size. The ICONS table drives
// everything, giving the expected image count, one run of both parameterised tests per row, and
// the picture file to load. Each test looks up its resource by type and id, asserts that it was
// found, and checks its size before indexing into its bytes, because the read helpers do no bounds
// checks.
constexpr std::size_t GROUP_HEADER_SIZE = 6;
// Four single bytes, two 16-bit fields, a 32-bit size and a 16-bit id: 4 + 4 + 4 + 2 = 14.
constexpr std::size_t GROUP_ENTRY_SIZE = 14;
constexpr std::uint32_t BITMAP_INFO_HEADER_SIZE = 40;

struct IconCase {
  std::size_t position;  // in the group
  std::uint16_t id;      // of the icon resource
  std::uint32_t size;    // in pixels, square
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// IconCase. Without it a failing case would be shown as raw bytes.
void PrintTo(const IconCase& icon, std::ostream* out) { *out << icon.size << " px, icon " << icon.id; }

// Positions must follow the order of the group. Sizes must be unique, since they name both the
// test cases and the PNG files.
const IconCase ICONS[] = {{0, 1, 16}, {1, 2, 24}, {2, 3, 32}, {3, 4, 48}, {4, 5, 64}, {5, 6, 256}};

// Returns null both when the file did not load, which is also recorded as a failure, and when no
// such resource exists, so callers must assert on the result. The pointer leads into the static
// list and stays valid between tests.
const Resource* resource(std::uint16_t type, std::uint16_t name) {
  const auto& loaded = compiled_resources();
  if (!loaded) {
    ADD_FAILURE() << loaded.error();
    return nullptr;
  }
  return find(*loaded, type, name);
}

TEST(IconGroup, ListsSixImagesInSizeOrder) {
  const Resource* group = resource(RT_GROUP_ICON, 1);
  ASSERT_NE(group, nullptr);
  // Six entries give 6 + 6 * 14 = 90 bytes. Stopping here on a mismatch keeps the header reads
  // below within the data.
  ASSERT_EQ(group->data.size(), GROUP_HEADER_SIZE + std::size(ICONS) * GROUP_ENTRY_SIZE);
  EXPECT_EQ(read16(group->data, 0), 0);  // reserved
  EXPECT_EQ(read16(group->data, 2), 1);  // icons, not cursors
  EXPECT_EQ(read16(group->data, 4), std::size(ICONS));
}

class IconImage : public ::testing::TestWithParam<IconCase> {};

TEST_P(IconImage, GroupEntryDescribesTheImage) {
  const IconCase& icon = GetParam();
  const Resource* group = resource(RT_GROUP_ICON, 1);
  const Resource* image = resource(RT_ICON, icon.id);
  ASSERT_NE(group, nullptr);
  ASSERT_NE(image, nullptr);
  // The last image, position 5, starts at 6 + 5 * 14 = 76 and ends at 90, exactly the end of the
  // group.
  const std::size_t entry = GROUP_HEADER_SIZE + icon.position * GROUP_ENTRY_SIZE;
  ASSERT_LE(entry + GROUP_ENTRY_SIZE, group->data.size());
  const std::uint8_t side = icon.size == 256 ? 0 : static_cast<std::uint8_t>(icon.size);  // 256 is written as 0
  EXPECT_EQ(group->data[entry], side);
  EXPECT_EQ(group->data[entry + 1], side);
  EXPECT_EQ(group->data[entry + 2], 0);  // no palette
  EXPECT_EQ(group->data[entry + 3], 0);  // reserved
  EXPECT_EQ(read16(group->data, entry + 4), 1);   // planes
  EXPECT_EQ(read16(group->data, entry + 6), 32);  // bits a pixel
  // The size covers the whole image resource, header and mask included. For 16 px that is 40 +
  // 1024 + 64 = 1128 bytes.
  EXPECT_EQ(read32(group->data, entry + 8), image->data.size());
  EXPECT_EQ(read16(group->data, entry + 12), icon.id);
}

// A picture as cairo loads it: premultiplied, one native-endian ARGB word a pixel.
struct LoadedPicture {
  std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)> surface{nullptr, &cairo_surface_destroy};

  // Rows are found through cairo's stride, which may be wider than the pixels. The copy avoids
  // reading the bytes through a pointer of another type; x and y are not checked.
  std::uint32_t pixel(std::uint32_t x, std::uint32_t y) const {
    std::uint32_t value;
    const unsigned char* row = cairo_image_surface_get_data(surface.get()) +
                               static_cast<std::size_t>(y) * cairo_image_surface_get_stride(surface.get());
    std::memcpy(&value, row + x * 4, sizeof value);
    return value;
  }
};

TEST_P(IconImage, IsAStraightAlphaBitmapOfItsPictureWithAMaskOfTheTransparentPixels) {
  const IconCase& icon = GetParam();
  const Resource* image = resource(RT_ICON, icon.id);
  ASSERT_NE(image, nullptr);
  const std::vector<std::uint8_t>& dib = image->data;
  const std::uint32_t size = icon.size;
  // Mask rows are rounded up to whole 32-bit words: 24 px needs 4 bytes a row, 48 px needs 8.
  const std::uint32_t mask_stride = (size + 31) / 32 * 4;
  const std::size_t colour_offset = BITMAP_INFO_HEADER_SIZE;
  const std::size_t mask_offset = colour_offset + std::size_t{size} * size * 4;
  // An exact match here is what keeps every later index into the bitmap in range. For 24 px the
  // mask starts at 40 + 2304 = 2344 and the data ends at 2344 + 96 = 2440.
  ASSERT_EQ(dib.size(), mask_offset + std::size_t{mask_stride} * size);

  EXPECT_EQ(read32(dib, 0), BITMAP_INFO_HEADER_SIZE);
  EXPECT_EQ(read32(dib, 4), size);
  EXPECT_EQ(read32(dib, 8), size * 2);  // colour and mask rows together
  EXPECT_EQ(read16(dib, 12), 1);        // planes
  EXPECT_EQ(read16(dib, 14), 32);       // bits a pixel
  EXPECT_EQ(read32(dib, 16), 0u);       // uncompressed
  EXPECT_EQ(read32(dib, 32), 0u);       // no palette

  const std::string path = HORAVELLE_RESOURCES_SOURCE "/icon-" + std::to_string(size) + ".png";
  LoadedPicture picture;
  picture.surface.reset(cairo_image_surface_create_from_png(path.c_str()));
  // Cairo reports a failed load through the surface's status, not through a null pointer.
  ASSERT_EQ(cairo_surface_status(picture.surface.get()), CAIRO_STATUS_SUCCESS) << path;
  // The comparison takes alpha from the top byte of each word, which an RGB24 surface leaves
  // undefined.
  ASSERT_EQ(cairo_image_surface_get_format(picture.surface.get()), CAIRO_FORMAT_ARGB32);
  ASSERT_EQ(cairo_image_surface_get_width(picture.surface.get()), static_cast<int>(size));
  ASSERT_EQ(cairo_image_surface_get_height(picture.surface.get()), static_cast<int>(size));

  int mismatches = 0;
  // Both loops stop after ten mismatches, so a wholly wrong image does not flood the log.
  for (std::uint32_t y = 0; y < size && mismatches < 10; ++y) {
    const std::uint32_t row = size - 1 - y;  // bitmaps run bottom-up
    for (std::uint32_t x = 0; x < size && mismatches < 10; ++x) {
      const std::uint32_t expected = picture.pixel(x, y);
      const std::uint8_t* bgra = dib.data() + colour_offset + (std::size_t{row} * size + x) * 4;
      const std::uint32_t alpha = bgra[3];
      // The leftmost pixel is the highest bit of its byte: x = 10 is tested in byte 1 with 0x80 >>
      // 2 = 0x20.
      const bool masked = dib[mask_offset + std::size_t{row} * mask_stride + x / 8] & (0x80u >> (x % 8));
      bool same = alpha == expected >> 24 && masked == (alpha == 0);
      // Premultiplying the stored colour must give the picture's colour back,
      // give or take the rounding of the two conversions.
      for (int channel = 0; channel < 3; ++channel) {
        // A picture value of 100 at alpha 128 may be stored as 199, and (199 * 128 + 127) / 255
        // gives 100 again. At alpha 0 the result is 0 whatever colour is stored.
        const auto premultiplied = static_cast<int>((bgra[channel] * alpha + 127) / 255);
        const auto wanted = static_cast<int>(expected >> (8 * channel) & 0xFF);
        same = same && std::abs(premultiplied - wanted) <= 1;
      }
      if (!same) {
        ++mismatches;
        // The unary plus makes the bytes print as numbers instead of characters.
        ADD_FAILURE() << "pixel (" << x << ", " << y << "): picture ARGB " << std::hex << expected << ", icon BGRA "
                      << +bgra[0] << " " << +bgra[1] << " " << +bgra[2] << " " << alpha << ", mask " << masked;
      }
    }
  }

  // The padding of every mask row stays clear.
  for (std::uint32_t row = 0; row < size; ++row) {
    // At 24 px this covers bits 24 to 31 of each row; at 32, 64 and 256 px there is no padding and
    // the loop does not run.
    for (std::uint32_t x = size; x < mask_stride * 8; ++x) {
      ASSERT_FALSE(dib[mask_offset + std::size_t{row} * mask_stride + x / 8] & (0x80u >> (x % 8)))
          << "row " << row << " bit " << x;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(SixSizes, IconImage, ::testing::ValuesIn(ICONS),
                         [](const auto& info) { return std::to_string(info.param.size) + "px"; });

}  // namespace
