// Reading and writing registry export files.
#include "reg_file.hpp"

#include <fmt/format.h>

#include <charconv>

namespace horavelle_platform::registry {

namespace {

// The parser compares the first line that is neither blank nor a comment with this whole text, and
// the writer puts it first.
constexpr std::string_view header = "Windows Registry Editor Version 5.00";

// Cutting '\r' as well lets files with CRLF line ends read like those with LF.
std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Reads a quoted text with \\ and \" escapes starting at text[0] == '"'; gives the
// text and the number of bytes read.
std::expected<std::pair<std::string, std::size_t>, std::string> read_quoted(std::string_view text) {
    // The count includes both quotes, so the caller goes on right behind the text: "ab"= gives ab
    // and 4.
    std::string out;
    for (std::size_t i = 1; i < text.size(); ++i) {
        char c = text[i];
        if (c == '"') return std::pair{out, i + 1};
        if (c == '\\') {
            // A backslash at the very end escapes nothing, so the text counts as unclosed.
            if (i + 1 >= text.size()) break;
            char next = text[++i];
            if (next != '\\' && next != '"') return std::unexpected(fmt::format("unknown escape '\\{}'", next));
            out += next;
        } else {
            out += c;
        }
    }
    return std::unexpected(std::string("missing closing quote"));
}

// The reverse of read_quoted(): it escapes just the two characters that function accepts after a
// backslash.
std::string quote(std::string_view text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '\\' || c == '"') out += '\\';
        out += c;
    }
    out += '"';
    return out;
}

// Reads two-digit bytes between commas, with blanks allowed around each. An empty list is valid
// and gives a value without bytes, but a comma with nothing after it is an error, as it would be
// where a continuation line is lost.
std::expected<std::vector<std::uint8_t>, std::string> read_hex_list(std::string_view text) {
    std::vector<std::uint8_t> bytes;
    text = trim(text);
    while (!text.empty()) {
        std::size_t comma = text.find(',');
        std::string_view item = trim(text.substr(0, comma));
        if (item.size() != 2 || hex_value(item[0]) < 0 || hex_value(item[1]) < 0) {
            return std::unexpected(fmt::format("bad hex byte '{}'", item));
        }
        bytes.push_back(static_cast<std::uint8_t>(hex_value(item[0]) * 16 + hex_value(item[1])));
        if (comma == std::string_view::npos) break;
        text = trim(text.substr(comma + 1));
        if (text.empty()) return std::unexpected(std::string("hex list ends with ','"));
    }
    return bytes;
}

// Tells the three written forms apart by their start: a quoted text is REG_SZ, dword: is
// REG_DWORD, and hex: or hex(type): gives raw bytes. The error is a reason that the parser records
// for the line.
std::expected<RegistryValue, std::string> read_data(std::string_view data) {
    data = trim(data);
    if (data.starts_with('"')) {
        auto quoted = read_quoted(data);
        if (!quoted) return std::unexpected(quoted.error());
        if (!trim(data.substr(quoted->second)).empty()) return std::unexpected(std::string("text after the string"));
        return RegistryValue{utf16_with_nul(quoted->first), REG_SZ};
    }
    if (data.starts_with("dword:")) {
        std::string_view digits = data.substr(6);
        std::uint32_t value = 0;
        auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value, 16);
        // from_chars would take fewer digits or stop early at a bad one, so the length and the end
        // are checked too.
        if (digits.size() != 8 || ec != std::errc{} || end != digits.data() + digits.size()) {
            return std::unexpected(fmt::format("bad dword '{}'", digits));
        }
        // Stored low byte first: dword:0000000a becomes 0a 00 00 00.
        return RegistryValue{{static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
                              static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 24)},
                             REG_DWORD};
    }
    std::uint32_t vtype = REG_BINARY;
    std::string_view rest;
    if (data.starts_with("hex:")) {
        rest = data.substr(4);
    } else if (data.starts_with("hex(")) {
        std::size_t close = data.find("):");
        if (close == std::string_view::npos) return std::unexpected(std::string("bad hex type"));
        std::string_view type_digits = data.substr(4, close - 4);
        // The type is itself hexadecimal, so hex(b): means type 11, REG_QWORD. Numbers outside the
        // known types are kept as they are.
        auto [end, ec] = std::from_chars(type_digits.data(), type_digits.data() + type_digits.size(), vtype, 16);
        if (type_digits.empty() || ec != std::errc{} || end != type_digits.data() + type_digits.size()) {
            return std::unexpected(fmt::format("bad hex type '{}'", type_digits));
        }
        rest = data.substr(close + 2);
    } else {
        return std::unexpected(fmt::format("unknown value data '{}'", data.substr(0, 40)));
    }
    auto bytes = read_hex_list(rest);
    if (!bytes) return std::unexpected(bytes.error());
    return RegistryValue{std::move(*bytes), vtype};
}

// A REG_SZ whose bytes are exactly a printable text with one terminating NUL can be
// written in the quoted form without changing a byte.
std::optional<std::string> as_plain_text(const RegistryValue& value) {
    if (value.vtype != REG_SZ || value.bytes.size() < 2 || value.bytes.size() % 2 != 0) return std::nullopt;
    auto text = value.to_string();
    if (!text) return std::nullopt;
    for (char c : *text) {
        // A control character such as a line feed would break the one-line form, so such a text is
        // written as hex.
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return std::nullopt;
    }
    // to_string() cuts every trailing NUL and replaces unpaired surrogates. Encoding the text
    // again shows whether anything was lost: a value with no NUL or with two differs here and goes
    // out as hex(1).
    if (utf16_with_nul(*text) != value.bytes) return std::nullopt;
    return *text;
}

std::string hex_list(const std::vector<std::uint8_t>& bytes) {
    std::string out;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i != 0) out += ',';
        out += fmt::format("{:02x}", bytes[i]);
    }
    return out;
}

}  // namespace

// The pointer leads into `values`, so it holds only until the next set() or erase().
const RegistryValue* RegFile::find(std::string_view name) const {
    auto it = index_.find(name);
    return it == index_.end() ? nullptr : &values[it->second].second;
}

// An existing value is replaced in place, which keeps the file's order; a new one goes to the end,
// and its index is the size before the append.
void RegFile::set(std::string_view name, RegistryValue value) {
    if (auto it = index_.find(name); it != index_.end()) {
        values[it->second].second = std::move(value);
        return;
    }
    index_.emplace(std::string(name), values.size());
    values.emplace_back(std::string(name), std::move(value));
}

bool RegFile::erase(std::string_view name) {
    auto it = index_.find(name);
    if (it == index_.end()) return false;
    std::size_t position = it->second;
    index_.erase(it);
    values.erase(values.begin() + static_cast<std::ptrdiff_t>(position));
    // Everything behind the gap moved up by one, so the index has to follow: after position 1 is
    // erased, the value at 2 is found at 1.
    for (auto& [n, p] : index_) {
        if (p > position) --p;
    }
    return true;
}

void RegFile::reserve(std::size_t count) {
    values.reserve(count);
    index_.reserve(count);
}

void RegFile::skip(std::size_t line, std::string reason) {
    // Only the first few reasons are kept, which bounds memory for a badly damaged file; the count
    // below still covers each skipped line.
    if (skipped.size() < kept_skipped_lines) skipped.push_back(SkippedLine{line, std::move(reason)});
    ++skipped_lines;
}

// Fails as a whole only when the header is wrong or absent. Any other bad line is recorded through
// skip() and costs just what it held, so the caller gets the values that could be read along with
// the count of those lines.
std::expected<RegFile, std::string> parse_reg_file(std::string_view text) {
    // regedit writes UTF-16LE with a byte-order mark; the lines are read in UTF-8.
    std::string decoded;
    if (text.starts_with("\xFF\xFE")) {
        std::u16string units;
        units.reserve(text.size() / 2);
        // Starts behind the two bytes of the mark and joins pairs with the low byte first; an odd
        // last byte is left out.
        for (std::size_t i = 2; i + 1 < text.size(); i += 2) {
            units += static_cast<char16_t>(static_cast<unsigned char>(text[i]) |
                                           (static_cast<unsigned char>(text[i + 1]) << 8));
        }
        decoded = utf16_to_utf8(units);
        // `text` now points into `decoded`, which is declared outside this block so that it lasts
        // through the whole parse.
        text = decoded;
    } else if (text.starts_with("\xEF\xBB\xBF")) {
        text.remove_prefix(3);
    }
    RegFile file;
    // Room for every line that starts like a value, made at once rather than step by
    // step; a line of anything else (blank, bad, a continuation) takes none, so memory
    // follows the values a file may hold, not its number of lines.
    std::size_t value_lines = 0;
    for (std::size_t start = 0; start < text.size();) {
        // A line feed is not in the set, so a blank line stops the search at its own end and is
        // not counted.
        std::size_t first = text.find_first_not_of(" \t\r", start);
        if (first == std::string_view::npos) break;
        if (text[first] == '"' || text[first] == '@') ++value_lines;
        std::size_t newline = text.find('\n', first);
        if (newline == std::string_view::npos) break;
        start = newline + 1;
    }
    file.reserve(value_lines);
    bool seen_header = false;
    // 0 before the key line, 1 inside the file's key, 2 inside a second key.
    int section = 0;
    std::size_t line_number = 0;
    // Looks at the next line without consuming it; next_line() also moves `text` past it.
    auto line_at = [](std::string_view rest) { return trim(rest.substr(0, rest.find('\n'))); };
    auto next_line = [&] {
        std::size_t newline = text.find('\n');
        std::string_view line = line_at(text);
        text = newline == std::string_view::npos ? std::string_view{} : text.substr(newline + 1);
        return line;
    };
    // A line that goes on with a hex list, rather than one that starts something of its own.
    auto continues_hex = [](std::string_view line) {
        return !line.empty() && line.front() != '"' && line.front() != '@' && line.front() != '[' &&
               line.front() != ';';
    };
    while (!text.empty()) {
        // A copy, because continuation lines are appended to it; the views taken below stay valid
        // for this round of the loop.
        std::string line(next_line());
        ++line_number;
        // Reasons name the line where a value starts, even when its data runs over several.
        const std::size_t first_line = line_number;
        // A comment ends at its own line's end, whatever it ends with.
        if (line.empty() || line.starts_with(';')) continue;
        // Hex data may continue on the next line after a trailing backslash. Whether the
        // line holds hex data is decided once, so a long value stays linear to read. A
        // stray backslash before the next value leaves that value alone.
        if (line.ends_with('\\') && (line.starts_with('"') || line.starts_with('@')) &&
            line.find("=hex") != std::string::npos) {
            while (line.ends_with('\\') && !text.empty() && continues_hex(line_at(text))) {
                line.pop_back();
                line += next_line();
                ++line_number;
            }
        }
        auto skip = [&](std::string why) { file.skip(first_line, std::move(why)); };
        if (!seen_header) {
            if (line != header) return std::unexpected(fmt::format("line {}: not a registry export file", first_line));
            seen_header = true;
            continue;
        }
        if (line.starts_with('[')) {
            if (section != 0) {
                // A second key's values are not this key's: they are skipped with it.
                skip("more than one key");
                section = 2;
            } else if (!line.ends_with(']') || line.size() < 3) {
                // The section stays 0, so the values under a bad key line are skipped too, until a
                // good one comes. A length under 3 means brackets with no name between them.
                skip("bad key line");
            } else {
                file.key_path = line.substr(1, line.size() - 2);
                section = 1;
            }
            continue;
        }
        if (section == 0) {
            skip("value before any key");
            continue;
        }
        if (section == 2) {
            skip("value of a second key");
            continue;
        }
        std::string name;
        std::string_view rest;
        if (line.starts_with('@')) {
            // The name stays empty: that is how the key's default value is held, and the writer
            // turns it back into @.
            rest = std::string_view(line).substr(1);
        } else if (line.starts_with('"')) {
            auto quoted = read_quoted(line);
            if (!quoted) {
                skip(quoted.error());
                continue;
            }
            name = quoted->first;
            rest = std::string_view(line).substr(quoted->second);
        } else {
            skip("expected a value name");
            continue;
        }
        rest = trim(rest);
        if (!rest.starts_with('=')) {
            skip("expected '='");
            continue;
        }
        auto value = read_data(rest.substr(1));
        if (!value) {
            skip(value.error());
            continue;
        }
        // The first value of a name wins; without this test set() would silently replace it with
        // the later one.
        if (file.find(name) != nullptr) {
            skip(fmt::format("value '{}' given twice", name));
            continue;
        }
        file.set(name, std::move(*value));
    }
    // Also reached by a file that holds nothing but blank lines and comments.
    if (!seen_header) return std::unexpected(std::string("empty file"));
    return file;
}

std::string write_reg_file(const RegFile& file) {
    std::string out = fmt::format("{}\n\n[{}]\n", header, file.key_path);
    for (const auto& [name, value] : file.values) {
        out += name.empty() ? std::string("@") : quote(name);
        out += '=';
        // Picks the most readable form that read_data() turns back into the same type and bytes. A
        // REG_DWORD that is not 4 bytes long cannot be written as dword:, so it falls through to
        // hex(4): with its bytes unchanged.
        if (auto text = as_plain_text(value)) {
            out += quote(*text);
        } else if (value.vtype == REG_DWORD && value.bytes.size() == 4) {
            // The top byte is widened to unsigned before its shift, since 0x80 or more moved up by
            // 24 would not fit in an int.
            std::uint32_t v = value.bytes[0] | (value.bytes[1] << 8) | (value.bytes[2] << 16) |
                              (static_cast<std::uint32_t>(value.bytes[3]) << 24);
            out += fmt::format("dword:{:08x}", v);
        } else if (value.vtype == REG_BINARY) {
            out += "hex:" + hex_list(value.bytes);
        } else {
            out += fmt::format("hex({:x}):", value.vtype) + hex_list(value.bytes);
        }
        out += '\n';
    }
    return out;
}

}  // namespace horavelle_platform::registry
