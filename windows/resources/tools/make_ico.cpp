// make_ico <output.ico> <picture.png>...
//
// Packs square PNG pictures into a Windows icon file, one image per picture in
// the order given. Each image is stored the way the resource compiler copies it
// into the executable: a 32-bit BITMAPINFOHEADER bitmap whose height counts the
// colour rows and the mask rows together, colour rows bottom-up in BGRA with
// straight (not premultiplied) alpha, followed by a 1-bit AND mask whose bit is
// set where the picture is fully transparent.

#include <cairo.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <expected>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

// The largest image an icon directory entry can describe (256 is written as 0).
constexpr int MAX_ICON_SIZE = 256;
constexpr std::size_t ICON_DIR_SIZE = 6;
constexpr std::size_t ICON_DIR_ENTRY_SIZE = 16;
constexpr std::uint32_t BITMAP_INFO_HEADER_SIZE = 40;

// A square picture, rows from the top, four bytes a pixel: B, G, R, A, straight alpha.
struct Picture {
  int size = 0;
  std::vector<std::uint8_t> bgra;
};

void put16(std::vector<std::uint8_t>& out, std::uint16_t value) {
  out.push_back(static_cast<std::uint8_t>(value));
  out.push_back(static_cast<std::uint8_t>(value >> 8));
}

void put32(std::vector<std::uint8_t>& out, std::uint32_t value) {
  put16(out, static_cast<std::uint16_t>(value));
  put16(out, static_cast<std::uint16_t>(value >> 16));
}

// Cairo keeps colour premultiplied by alpha; icons want it straight.
std::uint8_t unpremultiply(std::uint32_t channel, std::uint32_t alpha) {
  if (alpha == 0) return 0;
  const std::uint32_t straight = (channel * 255 + alpha / 2) / alpha;
  return static_cast<std::uint8_t>(straight > 255 ? 255 : straight);
}

std::expected<Picture, std::string> load_png(const std::string& path) {
  std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)> surface(
      cairo_image_surface_create_from_png(path.c_str()), &cairo_surface_destroy);
  if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) {
    return std::unexpected(path + ": " + cairo_status_to_string(cairo_surface_status(surface.get())));
  }
  cairo_surface_flush(surface.get());
  const cairo_format_t format = cairo_image_surface_get_format(surface.get());
  if (format != CAIRO_FORMAT_ARGB32 && format != CAIRO_FORMAT_RGB24) {
    return std::unexpected(path + ": unsupported pixel format");
  }
  const int width = cairo_image_surface_get_width(surface.get());
  const int height = cairo_image_surface_get_height(surface.get());
  if (width != height || width < 1 || width > MAX_ICON_SIZE) {
    return std::unexpected(path + ": an icon image must be square, 1 to 256 pixels, not " +
                           std::to_string(width) + " x " + std::to_string(height));
  }
  const int stride = cairo_image_surface_get_stride(surface.get());
  const unsigned char* data = cairo_image_surface_get_data(surface.get());

  Picture picture{width, {}};
  picture.bgra.reserve(static_cast<std::size_t>(width) * width * 4);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // One native-endian word a pixel: alpha in the top byte, then red, green, blue.
      std::uint32_t pixel;
      std::memcpy(&pixel, data + static_cast<std::ptrdiff_t>(y) * stride + x * 4, sizeof pixel);
      const std::uint32_t alpha = format == CAIRO_FORMAT_ARGB32 ? pixel >> 24 : 255;
      picture.bgra.push_back(unpremultiply(pixel & 0xFF, alpha));
      picture.bgra.push_back(unpremultiply((pixel >> 8) & 0xFF, alpha));
      picture.bgra.push_back(unpremultiply((pixel >> 16) & 0xFF, alpha));
      picture.bgra.push_back(static_cast<std::uint8_t>(alpha));
    }
  }
  return picture;
}

// The image as an icon stores it: header, colour rows bottom-up, mask rows bottom-up.
std::vector<std::uint8_t> encode_image(const Picture& picture) {
  const auto size = static_cast<std::uint32_t>(picture.size);
  const std::uint32_t mask_stride = (size + 31) / 32 * 4;  // mask rows end on a 32-bit boundary
  const std::uint32_t colour_bytes = size * size * 4;
  const std::uint32_t mask_bytes = mask_stride * size;

  std::vector<std::uint8_t> out;
  out.reserve(BITMAP_INFO_HEADER_SIZE + colour_bytes + mask_bytes);
  put32(out, BITMAP_INFO_HEADER_SIZE);
  put32(out, size);      // width
  put32(out, size * 2);  // height: colour rows and mask rows
  put16(out, 1);         // planes
  put16(out, 32);        // bits a pixel
  put32(out, 0);         // uncompressed
  put32(out, colour_bytes + mask_bytes);
  put32(out, 0);  // horizontal resolution
  put32(out, 0);  // vertical resolution
  put32(out, 0);  // palette colours
  put32(out, 0);  // important colours

  for (std::uint32_t row = size; row-- > 0;) {
    const auto* first = picture.bgra.data() + static_cast<std::size_t>(row) * size * 4;
    out.insert(out.end(), first, first + static_cast<std::size_t>(size) * 4);
  }
  for (std::uint32_t row = size; row-- > 0;) {
    std::vector<std::uint8_t> mask_row(mask_stride, 0);
    for (std::uint32_t x = 0; x < size; ++x) {
      const std::uint8_t alpha = picture.bgra[(static_cast<std::size_t>(row) * size + x) * 4 + 3];
      if (alpha == 0) mask_row[x / 8] |= static_cast<std::uint8_t>(0x80u >> (x % 8));
    }
    out.insert(out.end(), mask_row.begin(), mask_row.end());
  }
  return out;
}

std::vector<std::uint8_t> encode_icon_file(const std::vector<Picture>& pictures) {
  std::vector<std::vector<std::uint8_t>> images;
  for (const Picture& picture : pictures) images.push_back(encode_image(picture));

  std::vector<std::uint8_t> out;
  put16(out, 0);  // reserved
  put16(out, 1);  // an icon, not a cursor
  put16(out, static_cast<std::uint16_t>(images.size()));
  auto offset = static_cast<std::uint32_t>(ICON_DIR_SIZE + ICON_DIR_ENTRY_SIZE * images.size());
  for (std::size_t i = 0; i < images.size(); ++i) {
    const auto side = static_cast<std::uint8_t>(pictures[i].size == MAX_ICON_SIZE ? 0 : pictures[i].size);
    out.push_back(side);  // width
    out.push_back(side);  // height
    out.push_back(0);     // palette colours
    out.push_back(0);     // reserved
    put16(out, 1);        // planes
    put16(out, 32);       // bits a pixel
    put32(out, static_cast<std::uint32_t>(images[i].size()));
    put32(out, offset);
    offset += static_cast<std::uint32_t>(images[i].size());
  }
  for (const auto& image : images) out.insert(out.end(), image.begin(), image.end());
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: make_ico <output.ico> <picture.png>...\n");
    return 2;
  }
  if (argc - 2 > 0xFFFF) {
    std::fprintf(stderr, "make_ico: too many pictures\n");
    return 2;
  }
  std::vector<Picture> pictures;
  for (int i = 2; i < argc; ++i) {
    auto picture = load_png(argv[i]);
    if (!picture) {
      std::fprintf(stderr, "make_ico: %s\n", picture.error().c_str());
      return 1;
    }
    pictures.push_back(std::move(*picture));
  }

  const std::vector<std::uint8_t> bytes = encode_icon_file(pictures);
  const std::string output = argv[1];
  std::ofstream file(output, std::ios::binary | std::ios::trunc);
  file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  file.close();
  if (!file) {
    std::fprintf(stderr, "make_ico: cannot write %s\n", output.c_str());
    std::remove(output.c_str());
    return 1;
  }
  return 0;
}
