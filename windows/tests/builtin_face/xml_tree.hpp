/*
 * Turns XML text into a tree of elements that tests can search. Expat calls one handler when an
 * element starts and another when it ends; between them they move a cursor down and up the tree
 * while it is being built. The caller gets either a root or an error text. Character data,
 * comments and processing instructions are not kept.
 */
#pragma once
// A small element tree read with expat, enough to inspect the face's drawing.

#include <expat.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace builtin_face_test {

// Each element owns its children, while parent is a plain back pointer that stays valid only as
// long as the tree lives. Elements sit on the heap, so moving the root pointer does not disturb
// these links.
struct Element {
    std::string name;  // qualified, as written (no namespace processing)
    std::vector<std::pair<std::string, std::string>> attributes;  // in source order
    std::vector<std::unique_ptr<Element>> children;  // elements only
    const Element* parent = nullptr;

    // Returns a copy of the value. An attribute that is present but empty gives an empty string, a
    // missing one gives nullopt.
    std::optional<std::string> attribute(std::string_view key) const {
        for (const auto& [k, v] : attributes) {
            if (k == key) return v;
        }
        return std::nullopt;
    }

    // Visits an element before its children, in source order. The visitor is passed down as an
    // lvalue, so one callable with its state sees the whole subtree.
    template <typename Visit>
    void walk(Visit&& visit) const {
        visit(*this);
        for (const auto& child : children) child->walk(visit);
    }
};

struct XmlTree {
    std::unique_ptr<Element> root;
    std::string error;  // empty when the text is well-formed
};

// The length is handed to expat as an int, so the text must be shorter than 2 GiB.
inline XmlTree read_xml(std::string_view text) {
    struct State {
        std::unique_ptr<Element> root;
        Element* current = nullptr;
    } state;
    XML_Parser parser = XML_ParserCreate("UTF-8");
    XML_SetUserData(parser, &state);
    // Expat takes plain C function pointers, so the lambdas capture nothing and reach the state
    // through the user data pointer.
    XML_SetElementHandler(
        parser,
        [](void* data, const XML_Char* name, const XML_Char** attrs) {
            auto& s = *static_cast<State*>(data);
            auto element = std::make_unique<Element>();
            element->name = name;
            // The attributes arrive as alternating names and values, ended by a null pointer.
            for (int i = 0; attrs[i] != nullptr; i += 2) element->attributes.emplace_back(attrs[i], attrs[i + 1]);
            element->parent = s.current;
            // Taken before the move below empties the unique_ptr; it becomes the new cursor.
            Element* raw = element.get();
            if (s.current == nullptr) {
                s.root = std::move(element);
            } else {
                s.current->children.push_back(std::move(element));
            }
            s.current = raw;
        },
        [](void* data, const XML_Char*) {
            auto& s = *static_cast<State*>(data);
            // Closing the root sets the cursor back to null. The cast is valid because the
            // elements were created non-const.
            s.current = const_cast<Element*>(s.current->parent);
        });
    XmlTree tree;
    // XML_TRUE marks this as the last piece of input, so text that ends inside an element is an
    // error.
    if (XML_Parse(parser, text.data(), static_cast<int>(text.size()), XML_TRUE) == XML_STATUS_ERROR) {
        // The message and line number must be read before the parser is freed. The partly built
        // tree stays in the local state and is destroyed with it, leaving root null.
        tree.error = std::string(XML_ErrorString(XML_GetErrorCode(parser))) + " at line " +
                     std::to_string(XML_GetCurrentLineNumber(parser));
    } else {
        tree.root = std::move(state.root);
    }
    XML_ParserFree(parser);
    return tree;
}

}  // namespace builtin_face_test
