// The version block: its fixed numbers, its one string table and the
// translation entry that points at that table.

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "builtin_face/builtin_face.hpp"
#include "compiled_resources.hpp"
#include "version_block.hpp"

namespace {

using namespace horavelle_test::res;

// Checks the version resource as a parsed tree: the binary value at its root, then the string
// table and the translation entry beneath it. The tree is built once, on the first call, and
// shared by all tests. If loading, lookup or parsing fails, the failure is recorded in the test
// that made that first call and an empty node is kept. Later tests then fail on their own
// assertions about sizes and children, which therefore have to come before any indexing.
const VersionNode& version_block() {
  static const VersionNode block = [] {
    const auto& loaded = compiled_resources();
    if (!loaded) {
      ADD_FAILURE() << loaded.error();
      return VersionNode{};
    }
    const Resource* resource = find(*loaded, RT_VERSION, 1);
    if (resource == nullptr) {
      ADD_FAILURE() << "no version resource";
      return VersionNode{};
    }
    auto parsed = parse_version(resource->data);
    if (!parsed) {
      ADD_FAILURE() << parsed.error();
      return VersionNode{};
    }
    return *parsed;
  }();
  return block;
}

TEST(VersionBlock, FixedPartNamesVersion2605ForAWindowsApplication) {
  const VersionNode& root = version_block();
  EXPECT_EQ(to_utf8(root.key), "VS_VERSION_INFO");
  EXPECT_FALSE(root.text);
  // Thirteen 32-bit words. The furthest read below is at offset 48 and needs bytes up to 51.
  ASSERT_EQ(root.value.size(), 52u);

  struct Field {
    const char* name;
    std::size_t offset;
    std::uint32_t value;
  };
  // The word at offset 24 is not listed, so its value is not checked.
  const Field fields[] = {
      {"signature", 0, 0xFEEF04BD},
      {"structure version", 4, 0x00010000},
      {"file version, major words", 8, 0x00020006},    // 2.6
      {"file version, minor words", 12, 0x00000005},   // 0.5
      {"product version, major words", 16, 0x00020006},
      {"product version, minor words", 20, 0x00000005},
      {"file flags", 28, 0},
      {"file OS", 32, 0x00040004},  // Windows NT, 32-bit Windows API
      {"file type", 36, 1},         // an application
      {"file subtype", 40, 0},
      {"file date, high", 44, 0},
      {"file date, low", 48, 0},
  };
  for (const Field& field : fields) {
    EXPECT_EQ(read32(root.value, field.offset), field.value) << field.name;
  }
}

TEST(VersionBlock, OneUsEnglishUnicodeStringTableWithTheFaceAndItsVersion) {
  const VersionNode& root = version_block();
  ASSERT_EQ(root.children.size(), 2u);

  // Looked up by key, so the two children may come in either order.
  const VersionNode* file_info = root.child(u"StringFileInfo");
  ASSERT_NE(file_info, nullptr);
  ASSERT_EQ(file_info->children.size(), 1u);
  const VersionNode& table = file_info->children[0];
  // Language 0409 followed by code page 04B0, both in hexadecimal; the translation entry must hold
  // the same pair.
  EXPECT_EQ(to_utf8(table.key), "040904B0");

  std::map<std::string, std::string> strings;
  for (const VersionNode& entry : table.children) {
    EXPECT_TRUE(entry.text) << to_utf8(entry.key);
    EXPECT_TRUE(entry.children.empty()) << to_utf8(entry.key);
    strings[to_utf8(entry.key)] = to_utf8(entry.text_value());
  }
  // A repeated key overwrites the earlier one in the map: three entries with two equal keys leave
  // two strings. This has to run before the lookup below, because operator[] adds an entry when
  // the key is absent.
  ASSERT_EQ(table.children.size(), strings.size()) << "a key appears twice";

  // The executable's own file name; only its extension is fixed.
  const std::string file_name = strings["OriginalFilename"];
  // The length check rejects a name that is nothing but the extension. A missing entry reads as an
  // empty string and fails too.
  EXPECT_TRUE(file_name.size() > 4 && file_name.ends_with(".scr")) << file_name;
  // Removed so that the rest can be compared as a whole map, where an unexpected key also fails.
  strings.erase("OriginalFilename");

  const std::map<std::string, std::string> expected{
      {"FileDescription", "Pellax"},
      {"ProductName", "Pellax"},
      {"FileVersion", "2.6.0-5"},
      {"ProductVersion", "2.6.0-5"},
      {"LegalCopyright", std::string(horavelle_windows::builtin_face::FACE_LEGAL_NOTICE)},
  };
  EXPECT_EQ(strings, expected);
}

TEST(VersionBlock, TranslationPointsAtTheStringTable) {
  const VersionNode* var_info = version_block().child(u"VarFileInfo");
  ASSERT_NE(var_info, nullptr);
  ASSERT_EQ(var_info->children.size(), 1u);
  const VersionNode& translation = var_info->children[0];
  EXPECT_EQ(to_utf8(translation.key), "Translation");
  EXPECT_FALSE(translation.text);
  // One pair of 16-bit numbers, so exactly one translation is declared.
  ASSERT_EQ(translation.value.size(), 4u);
  EXPECT_EQ(read16(translation.value, 0), 0x0409);  // US English
  EXPECT_EQ(read16(translation.value, 2), 0x04B0);  // Unicode
}

}  // namespace
