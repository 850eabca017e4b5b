// Taking away what makes librsvg's boxes costly to measure.

#include "effect_edits.hpp"

#include "data_url.hpp"
#include "style.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <optional>
#include <unordered_map>

namespace horavelle_core::svg::raster::detail {

namespace xml = horavelle_platform::xml;

namespace {

constexpr std::string_view XINCLUDE_NAMESPACE = "http://www.w3.org/2001/XInclude";
// How deep documents in data URLs are followed: one nested deeper is not
// loaded at all.
constexpr int MOST_NESTED = 8;
// A URL that librsvg reads as a data URL of nothing, from which no document loads.
constexpr std::string_view LOADS_NOTHING = "data:,";

const xml::Attribute* find(std::span<const xml::Attribute> attributes, std::string_view namespace_uri,
                           std::string_view local_name) {
    const auto it = std::ranges::find_if(attributes, [&](const xml::Attribute& a) {
        return a.local_name == local_name && a.namespace_uri == namespace_uri;
    });
    return it == attributes.end() ? nullptr : &*it;
}

// The edits of a text and of the documents in data URLs that it loads.
class Rewriter {
public:
    explicit Rewriter(std::size_t budget) : budget_(budget) {}

    std::vector<Edit> document_edits(const xml::Document& doc, std::string_view source, const SvgTree::Impl* impl,
                                     std::span<const xml::NodeId> skipped, int depth) {
        std::vector<Edit> edits;
        for (xml::NodeId id = 0; id < doc.size(); ++id) {
            const xml::Node& node = doc.node(id);
            if (!node.is_element()) continue;
            if (impl && impl->is_cut(node.range.start)) {
                id = node.subtree_end - 1;
                continue;
            }
            loaded_document_edits(source, node, depth, edits);
            if (!std::ranges::binary_search(skipped, id)) edits.push_back(declare_last(node, WITHOUT_EFFECTS));
        }
        return edits;
    }

private:
    // A data URL with the same edits made in the document it holds, or one
    // that loads nothing where that document is nested too deep, does not
    // parse or would take more than is left of the budget.
    std::string rewritten(const DataUrl& url, int depth) {
        if (depth >= MOST_NESTED || url.bytes.size() > budget_) return std::string(LOADS_NOTHING);
        const auto nested = xml::parse(url.bytes);
        if (!nested) return std::string(LOADS_NOTHING);
        std::string written = write_data_url(
            url.mime_type, apply_edits(url.bytes, document_edits(*nested, url.bytes, nullptr, {}, depth + 1)));
        if (written.size() > budget_) return std::string(LOADS_NOTHING);
        budget_ -= written.size();
        return written;
    }

    // The value written anew for an attribute that names a document for
    // librsvg to load (and, `with_element`, an element of it after a `#`),
    // when it names one.
    std::optional<std::string> loaded_document(std::string_view value, bool with_element, int depth) {
        std::string_view url = value;
        std::string_view element;
        if (with_element) {
            const auto hash = url.rfind('#');
            if (hash == std::string_view::npos) return std::nullopt;  // loads nothing
            element = url.substr(hash);
            url = url.substr(0, hash);
        }
        std::string key = fmt::format("{} {}", depth, url);
        auto known = written_.find(key);
        if (known == written_.end()) {
            if (!is_data_url(cleaned_url(url))) return std::nullopt;
            const auto data = decode_data_url(url);
            known = written_.emplace(std::move(key), data ? rewritten(*data, depth) : std::string(LOADS_NOTHING)).first;
        } else if (known->second.size() > budget_) {
            known->second = LOADS_NOTHING;  // once more would take more than is left
        } else {
            budget_ -= known->second.size();
        }
        return known->second + std::string(element);
    }

    // The documents that an element brings in, whose elements librsvg draws
    // as they are styled there: the element of another document that a `use`
    // draws, and the document an XInclude puts in the element's place. An
    // attribute that the document type declaration gives by default is
    // written into the tag with the new value, which then stands in its place.
    void loaded_document_edits(std::string_view source, const xml::Node& node, int depth, std::vector<Edit>& edits) {
        const bool use = node.local_name == "use" && in_svg_namespace(node);
        const bool include = node.local_name == "include" && node.namespace_uri == XINCLUDE_NAMESPACE;
        if (!use && !include) return;
        const auto value = [&node](std::string_view local_name) {
            const xml::Attribute* a = find(node.attributes, "", local_name);
            return a ? a : find(node.defaulted, "", local_name);
        };
        if (include) {
            const xml::Attribute* parse = value("parse");
            if (parse && parse->value != "xml") return;  // text, or no include at all
        }
        const auto names_document = [use](const xml::Attribute& a) {
            return a.local_name == "href" &&
                   (a.namespace_uri.empty() || (use && a.namespace_uri == xml::xlink_namespace));
        };
        for (const xml::Attribute& attribute : node.attributes) {
            if (!names_document(attribute)) continue;
            if (auto written = loaded_document(attribute.value, use, depth)) {
                edits.push_back({attribute.value_range, escaped_attribute(*written)});
            }
        }
        const std::size_t tag_end = node.start_tag.end - (source[node.start_tag.end - 2] == '/' ? 2 : 1);
        for (const xml::Attribute& attribute : node.defaulted) {
            if (!names_document(attribute) || find(node.attributes, attribute.namespace_uri, attribute.local_name)) {
                continue;
            }
            if (auto written = loaded_document(attribute.value, use, depth)) {
                const std::string name =
                    attribute.prefix.empty() ? attribute.local_name : attribute.prefix + ":" + attribute.local_name;
                edits.push_back({{tag_end, tag_end}, " " + name + "=\"" + escaped_attribute(*written) + "\""});
            }
        }
    }

    std::size_t budget_;  // the bytes that documents written anew may still take
    // Each URL written anew so far, by its depth and text: a document loaded
    // by many elements is written once.
    std::unordered_map<std::string, std::string> written_;
};

}  // namespace

std::vector<Edit> effect_edits(const SvgTree::Impl& impl, std::span<const xml::NodeId> skip) {
    std::vector<xml::NodeId> skipped(skip.begin(), skip.end());
    std::ranges::sort(skipped);
    // Documents written anew take at most four times the drawing's text and 1 MiB more: a
    // document's elements each gain their declarations, and a document may be loaded by
    // many elements through one default of the document type declaration.
    Rewriter rewriter(4 * impl.source.size() + (std::size_t{1} << 20));
    return rewriter.document_edits(impl.document, impl.source, &impl, skipped, 0);
}

}  // namespace horavelle_core::svg::raster::detail
