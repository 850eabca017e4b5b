// The compiled resources: which there are, their language, the listed name and
// the manifest.

#include <expat.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "compiled_resources.hpp"

namespace {

using namespace horavelle_test::res;

// English (United States).
constexpr std::uint16_t LANGUAGE_EN_US = 1033;

// Checks the resource file as a whole, then looks inside two of its entries: the string block,
// decoded by hand, and the manifest, compared with its source file and then parsed with expat. All
// tests draw on the one list loaded by compiled_resources(). If loading failed, this accessor
// records the failure and returns an empty list, so the callers fail on their own checks instead
// of dereferencing an error. That list is static because a reference to it is returned.
const std::vector<Resource>& resources() {
  const auto& loaded = compiled_resources();
  if (!loaded) {
    ADD_FAILURE() << loaded.error();
    static const std::vector<Resource> none;
    return none;
  }
  return *loaded;
}

// Sorting makes the order in the file irrelevant. Comparing whole vectors means that a missing,
// extra or duplicated resource fails.
TEST(ResourceFile, HoldsExactlyTheExpectedResourcesAllInUsEnglish) {
  std::vector<std::pair<std::uint16_t, std::uint16_t>> found;
  for (const Resource& resource : resources()) {
    // A text id has number 0, so without this check it would show up below only as an unexplained
    // 0.
    EXPECT_TRUE(resource.type.text.empty() && resource.name.text.empty()) << "a resource with a text type or name";
    EXPECT_EQ(resource.language, LANGUAGE_EN_US) << "type " << resource.type.number << " name " << resource.name.number;
    found.emplace_back(resource.type.number, resource.name.number);
  }
  std::ranges::sort(found);
  // Sorted by type, then name: six icon images, the string block, the icon group,
  // the version block and the manifest.
  const std::vector<std::pair<std::uint16_t, std::uint16_t>> expected{
      {RT_ICON, 1},   {RT_ICON, 2},       {RT_ICON, 3},    {RT_ICON, 4},        {RT_ICON, 5}, {RT_ICON, 6},
      {RT_STRING, 1}, {RT_GROUP_ICON, 1}, {RT_VERSION, 1}, {RT_MANIFEST, 1},
  };
  EXPECT_EQ(found, expected);
}

TEST(ResourceFile, StringOneIsTheListedNameAndNoOtherStringIsSet) {
  // Strings are stored sixteen to a block, block n holding ids 16(n-1) to
  // 16(n-1)+15, each as a length and that many UTF-16 units.
  const Resource* block = find(resources(), RT_STRING, 1);
  ASSERT_NE(block, nullptr);
  std::vector<std::u16string> strings;
  std::size_t at = 0;
  // Stopping at sixteen strings leaves `at` on the first byte after them, which the check for
  // leftover bytes relies on. An unset string still takes two bytes, a length of 0.
  while (at + 2 <= block->data.size() && strings.size() < 16) {
    const std::size_t length = read16(block->data, at);
    at += 2;
    // Must come before the units are read, as read16 does not check its offset.
    ASSERT_LE(at + length * 2, block->data.size());
    std::u16string text;
    for (std::size_t i = 0; i < length; ++i, at += 2) text.push_back(static_cast<char16_t>(read16(block->data, at)));
    strings.push_back(std::move(text));
  }
  // A block that ends early leaves fewer strings and stops here.
  ASSERT_EQ(strings.size(), 16u);
  EXPECT_EQ(at, block->data.size()) << "bytes after the sixteenth string";
  for (std::size_t id = 0; id < strings.size(); ++id) {
    // Block 1 starts at id 0, so the index in the list is the id itself.
    EXPECT_EQ(to_utf8(strings[id]), id == 1 ? "Horavelle - Pellax" : "") << "string " << id;
  }
}

// One element of the manifest: its path from the root and its attributes.
struct Element {
  // Names joined by slashes, such as "assembly/dependency".
  std::string path;
  std::map<std::string, std::string> attributes;
};

// Collects every element in document order. `open` is the stack of elements not yet closed, from
// which each new path is built.
struct ManifestReader {
  std::vector<std::string> open;
  std::vector<Element> elements;

  // Static because expat takes plain function pointers; `data` is the reader given to
  // XML_SetUserData. The attributes arrive as alternating names and values, ended by a null.
  static void start(void* data, const XML_Char* name, const XML_Char** attributes) {
    auto* self = static_cast<ManifestReader*>(data);
    // Pushed before the path is built, so that the path includes the element itself.
    self->open.emplace_back(name);
    Element element;
    for (const std::string& part : self->open) element.path += (element.path.empty() ? "" : "/") + part;
    for (int i = 0; attributes[i] != nullptr; i += 2) element.attributes[attributes[i]] = attributes[i + 1];
    self->elements.push_back(std::move(element));
  }
  // Expat calls this for empty elements too, so each push in start() has its pop.
  static void end(void* data, const XML_Char*) { static_cast<ManifestReader*>(data)->open.pop_back(); }
};

// Returns every element at exactly this path, so that callers can also detect duplicates by the
// count.
std::vector<Element> elements_at(const std::vector<Element>& elements, const std::string& path) {
  std::vector<Element> found;
  for (const Element& element : elements) {
    if (element.path == path) found.push_back(element);
  }
  return found;
}

TEST(ResourceFile, ManifestIsTheManifestFileAndAsksForNoElevationAndCommonControlsSix) {
  const Resource* manifest = find(resources(), RT_MANIFEST, 1);
  ASSERT_NE(manifest, nullptr);
  const std::string text(manifest->data.begin(), manifest->data.end());

  std::ifstream file(HORAVELLE_RESOURCES_SOURCE "/horavelle.manifest", std::ios::binary);
  ASSERT_TRUE(file);
  // Both sides are raw bytes, so even a changed line ending fails.
  EXPECT_EQ(text, std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()));

  ManifestReader reader;
  // This parser does not process namespaces, so names are reported as written and a prefixed
  // element would not match the paths below.
  XML_Parser parser = XML_ParserCreate(nullptr);
  XML_SetUserData(parser, &reader);
  XML_SetElementHandler(parser, &ManifestReader::start, &ManifestReader::end);
  // XML_TRUE marks the text as the last piece, so a document that ends with elements still open is
  // an error.
  const bool parsed = XML_Parse(parser, text.data(), static_cast<int>(text.size()), XML_TRUE) == XML_STATUS_OK;
  // The error has to be read before the parser is freed, and the assertion waits until after,
  // since a failing one returns at once and would leak the parser.
  const std::string error = parsed ? "" : XML_ErrorString(XML_GetErrorCode(parser));
  XML_ParserFree(parser);
  ASSERT_TRUE(parsed) << error;

  ASSERT_FALSE(reader.elements.empty());
  EXPECT_EQ(reader.elements.front().path, "assembly");
  EXPECT_EQ(reader.elements.front().attributes["manifestVersion"], "1.0");

  const auto levels =
      elements_at(reader.elements, "assembly/trustInfo/security/requestedPrivileges/requestedExecutionLevel");
  ASSERT_EQ(levels.size(), 1u);
  // The whole attribute map is compared, so an additional attribute fails as well.
  EXPECT_EQ(levels[0].attributes, (std::map<std::string, std::string>{{"level", "asInvoker"}, {"uiAccess", "false"}}));

  const auto controls = elements_at(reader.elements, "assembly/dependency/dependentAssembly/assemblyIdentity");
  ASSERT_EQ(controls.size(), 1u);
  EXPECT_EQ(controls[0].attributes, (std::map<std::string, std::string>{
                                        {"type", "win32"},
                                        {"name", "Microsoft.Windows.Common-Controls"},
                                        {"version", "6.0.0.0"},
                                        {"processorArchitecture", "*"},
                                        {"publicKeyToken", "6595b64144ccf1df"},
                                        {"language", "*"},
                                    }));

  // The settings dialog sets its DPI awareness itself.
  for (const Element& element : reader.elements) {
    // Searching for the substring anywhere in the path also catches dpiAwareness.
    EXPECT_EQ(element.path.find("dpiAware"), std::string::npos) << element.path;
  }
}

}  // namespace
