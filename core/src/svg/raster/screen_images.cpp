// Images declared larger than the image limits, found before librsvg reads
// the drawing: every data URL that librsvg may load is followed, into the
// documents and style sheets it holds, and every image is read for the size
// its loader would decode it at.

#include "screening.hpp"

#include "data_references.hpp"
#include "data_url.hpp"
#include "document_bytes.hpp"
#include "image_probe.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <set>
#include <tuple>

namespace horavelle_core::svg::raster::detail {

namespace xml = horavelle_platform::xml;

namespace {

using Result = std::expected<void, std::string>;

// How a message names an xml-stylesheet instruction of the drawing.
std::string instruction_label(const SvgTree::Impl& impl, std::size_t index) {
    return fmt::format("The style sheet instruction at {}",
                       source_position(impl.source, impl.document.instructions()[index].range.start));
}

// The bytes of the drawing's text that its budget for nested documents
// counts: all but the character data of its `text` elements. A digit's value
// is written there, and every value must find the budget the face was
// screened with, or the drawing of a value could fail where the face did not.
std::uint64_t budgeted_bytes(const SvgTree::Impl& impl) {
    std::uint64_t left_out = 0;
    for (const xml::Node& node : impl.document.nodes()) {
        if (node.is_element() || node.parent == xml::no_node) continue;
        if (impl.document.node(node.parent).local_name == "text") left_out += node.range.size();
    }
    // Text from one entity stands where it is referenced, perhaps more than once.
    return impl.source.size() - std::min<std::uint64_t>(left_out, impl.source.size());
}

class Walk {
public:
    Walk(const SvgTree::Impl& impl, const NestedDocumentCheck& check)
        : impl_(impl),
          check_(check),
          budgeted_bytes_(budgeted_bytes(impl)),
          byte_limit_(budgeted_bytes_ * NESTED_DOCUMENT_BYTES_PER_TEXT_BYTE + NESTED_DOCUMENT_BYTES_ALLOWANCE) {}

    Result run() {
        const auto references =
            data_references(impl_.document, [this](std::size_t offset) { return impl_.is_cut(offset); });
        for (const DataReference& reference : references) {
            origin_ = reference.element == xml::no_node ? instruction_label(impl_, reference.instruction)
                                                        : element_label(impl_, reference.element);
            if (auto followed = follow(reference, 0, 0, true); !followed) return followed;
        }
        return {};
    }

private:
    // `handle` tells apart the librsvg handles that load images and
    // documents: the drawing's own (0), and one for each SVG image, which
    // librsvg draws with a handle of its own. Within a handle each URL is
    // loaded once.
    // `from_drawing`: the reference is the drawing's own, not a nested
    // document's.
    Result follow(const DataReference& reference, std::uint32_t depth, std::uint32_t handle, bool from_drawing) {
        if (!seen_.insert({handle, reference.kind, reference.url}).second) return {};
        const auto data = decode_data_url(reference.url);
        if (!data) return {};
        switch (reference.kind) {
            case Loaded::image: return image(data->mime_type, data->bytes, depth, handle);
            case Loaded::document:
            case Loaded::included_xml:
                return document(data->bytes, depth + 1, handle, true, from_drawing ? reference.element : xml::no_node);
            case Loaded::style_sheet: return style_sheet(data->bytes, reference.element, depth + 1, handle);
        }
        return {};
    }

    Result image(std::string_view mime_type, std::string_view bytes, std::uint32_t depth, std::uint32_t handle) {
        const auto format = image_format(mime_type, bytes);
        if (!format) return {};
        if (!readable_format(*format)) {
            return std::unexpected(fmt::format("{} draws an image of a type whose size cannot be read without "
                                               "decoding it ({})",
                                               origin_, *format));
        }
        if (auto spent = spend(bytes.size()); !spent) return spent;
        if (*format == "svg") {
            // Its images first: librsvg may load them to find the SVG's size.
            if (auto inner = document(bytes, depth + 1, ++handles_, false, xml::no_node); !inner) return inner;
        }
        const DeclaredImage declared = declared_image(*format, bytes);
        for (const std::string_view part : declared.parts) {
            if (depth + 1 > MAX_NESTED_DOCUMENT_DEPTH) return too_deep();
            if (auto inner = image({}, part, depth + 1, handle); !inner) return inner;
        }
        if (declared.size) return count(*declared.size);
        return {};
    }

    Result count(PixelSize size) {
        if (size.width > MAX_IMAGE_SIDE || size.height > MAX_IMAGE_SIDE) {
            return std::unexpected(fmt::format("{} draws an image of {} x {} pixels, more than the {} pixels a side "
                                               "that an image may have",
                                               origin_, size.width, size.height, MAX_IMAGE_SIDE));
        }
        pixels_ += std::uint64_t{size.width} * size.height;
        if (pixels_ > MAX_DRAWING_IMAGE_PIXELS) {
            return std::unexpected(fmt::format("{} draws an image of {} x {} pixels, which brings the drawing's "
                                               "images to {} pixels, more than the {} they may have together",
                                               origin_, size.width, size.height, pixels_, MAX_DRAWING_IMAGE_PIXELS));
        }
        return {};
    }

    Result document(std::string_view bytes, std::uint32_t depth, std::uint32_t handle, bool in_place,
                    xml::NodeId drawing_element) {
        if (depth > MAX_NESTED_DOCUMENT_DEPTH) return too_deep();
        DocumentText text = document_text(bytes, byte_limit_ - bytes_);
        switch (text.status) {
            case DocumentText::Status::text: break;
            case DocumentText::Status::unreadable: return {};
            case DocumentText::Status::too_large: return too_large();
            case DocumentText::Status::unconverted:
                return std::unexpected(
                    fmt::format("{} brings in a document in an encoding that cannot be read", origin_));
        }
        if (auto spent = spend(text.text.size()); !spent) return spent;
        auto parsed = xml::parse(text.text);
        if (!parsed) {
            // Bytes that are no XML at all load nothing; but what the reader
            // cannot read of a document, librsvg might.
            if (!looks_like_xml(text.text)) return {};
            return std::unexpected(
                fmt::format("{} brings in a document that cannot be read: {}", origin_, parsed.error()));
        }
        if (check_) {
            if (auto checked = check_(NestedDocument{*parsed, text.text, origin_, in_place, drawing_element}); !checked) return checked;
        }
        for (const DataReference& reference : data_references(*parsed)) {
            if (auto followed = follow(reference, depth, handle, false); !followed) return followed;
        }
        return {};
    }

    Result style_sheet(std::string_view css, xml::NodeId element, std::uint32_t depth, std::uint32_t handle) {
        if (depth > MAX_NESTED_DOCUMENT_DEPTH) return too_deep();
        if (auto spent = spend(css.size()); !spent) return spent;
        std::vector<DataReference> references;
        css_data_references(css, true, element, references);
        for (const DataReference& reference : references) {
            if (auto followed = follow(reference, depth, handle, false); !followed) return followed;
        }
        return {};
    }

    Result spend(std::size_t bytes) {
        if (bytes > byte_limit_ - bytes_) return too_large();
        bytes_ += bytes;
        return {};
    }

    Result too_large() const {
        return std::unexpected(fmt::format("{} brings in documents, style sheets and images of more than {} bytes "
                                           "together, more than a drawing of {} bytes may hold",
                                           origin_, byte_limit_, budgeted_bytes_));
    }

    Result too_deep() const {
        return std::unexpected(
            fmt::format("{} brings in documents nested more than {} levels deep", origin_, MAX_NESTED_DOCUMENT_DEPTH));
    }

    const SvgTree::Impl& impl_;
    const NestedDocumentCheck& check_;
    const std::uint64_t budgeted_bytes_;
    const std::uint64_t byte_limit_;
    std::uint64_t bytes_ = 0;
    std::uint64_t pixels_ = 0;
    std::uint32_t handles_ = 0;
    std::string origin_;
    std::set<std::tuple<std::uint32_t, Loaded, std::string>> seen_;
};

}  // namespace

std::expected<void, std::string> screen_images(const SvgTree::Impl& impl, const NestedDocumentCheck& check) {
    return Walk(impl, check).run();
}

}  // namespace horavelle_core::svg::raster::detail
