/*
 * Keeps a face's options as registry values under a key of the face's own, with the option table
 * deciding which value names are looked at and what type each must have. Loading asks for one
 * value per table entry and drops whatever does not decode, so the result may hold fewer options
 * than the table. Saving walks the same table and brings the key in line with the map. Colours and
 * time formats are stored as text, numbers and booleans as DWORDs, so the reading and writing
 * branches must change together.
 */
#include "settings_store/settings_store.hpp"

#include <fmt/format.h>

namespace horavelle_windows::settings_store {

namespace {

using namespace horavelle_core::settings;
using namespace horavelle_platform::registry;

constexpr std::string_view settings_key = "Software\\Horavelle";

std::string face_key(std::string_view face_name) { return fmt::format("{}\\{}", settings_key, face_name); }

// A 4-byte DWORD in either byte order, as a signed value.
std::optional<std::int32_t> read_dword(const RegistryKey& key, std::string_view name) {
    auto value = key.query_value(name);
    if (!value) return std::nullopt;
    // Type and length are checked before any byte is indexed; a DWORD of another length counts as
    // absent.
    if ((value->vtype != REG_DWORD && value->vtype != REG_DWORD_BIG_ENDIAN) || value->bytes.size() != 4) {
        return std::nullopt;
    }
    const auto& b = value->bytes;
    // The bytes 2C 01 00 00 of a REG_DWORD and 00 00 01 2C of the big-endian type both give 300.
    // The top byte is made unsigned before its shift, since 0x80 or more shifted by 24 does not
    // fit a signed int.
    std::uint32_t bits = value->vtype == REG_DWORD
                             ? b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<std::uint32_t>(b[3]) << 24)
                             : b[3] | (b[2] << 8) | (b[1] << 16) | (static_cast<std::uint32_t>(b[0]) << 24);
    return static_cast<std::int32_t>(bits);
}

std::optional<std::string> read_text(const RegistryKey& key, std::string_view name) {
    auto value = key.query_value(name);
    if (!value) return std::nullopt;
    auto text = value->to_string();
    if (!text) return std::nullopt;
    return *text;
}

// Codes that mean the value or its path is not there, which is the state a delete wants anyway.
bool counts_as_deleted(std::uint32_t code) {
    return code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND || code == ERROR_INVALID_DRIVE ||
           code == ERROR_BAD_NETPATH || code == ERROR_BAD_NET_NAME;
}

}  // namespace

std::optional<std::pair<std::string_view, OptionValue>> read_option_value(const RegistryKey& key,
                                                                          const OptionSpec& spec) {
    std::optional<OptionValue> value;
    switch (spec.kind()) {
        case OptionValue::Kind::Color:
            if (auto text = read_text(key, spec.key)) {
                if (auto color = parse_color(*text)) value = OptionValue::color(*color);
            }
            break;
        case OptionValue::Kind::TimeFormat:
            if (auto text = read_text(key, spec.key)) {
                if (auto format = parse_time_format(*text)) value = OptionValue::time_format(*format);
            }
            break;
        case OptionValue::Kind::Number:
            // Both bounds are allowed and the comparison is signed: the bytes FF FF FF FF read as
            // -1, which a minimum of 0 refuses.
            if (auto number = read_dword(key, spec.key); number && *number >= spec.minimum && *number <= spec.maximum) {
                value = OptionValue::number(*number);
            }
            break;
        case OptionValue::Kind::Boolean:
            // Every non-zero DWORD is true: a stored 2 reads as true, and the next save writes it
            // back as 1.
            if (auto number = read_dword(key, spec.key)) value = OptionValue::boolean(*number != 0);
            break;
    }
    if (!value) return std::nullopt;
    return std::pair{spec.key, *value};
}

std::vector<std::pair<std::string_view, OptionValue>> read_all_option_values(const RegistryKey& key,
                                                                             OptionTable table) {
    std::vector<std::pair<std::string_view, OptionValue>> values;
    for (const OptionSpec& spec : table) {
        if (auto value = read_option_value(key, spec)) values.push_back(*value);
    }
    return values;
}

SettingsMap load_face_settings(std::string_view face_name, OptionTable table, const RegistryKey& root) {
    SettingsMap settings;
    auto key = root.open_subkey(face_key(face_name), 0, 0);
    if (!key) return settings;
    for (const auto& [name, value] : read_all_option_values(*key, table)) settings.insert(name, value);
    key->close();
    return settings;
}

std::expected<void, OsError> save_face_settings(std::string_view face_name, OptionTable table,
                                                const SettingsMap& settings, const RegistryKey& root) {
    auto created = root.create_subkey(face_key(face_name), 0, 0);
    if (!created) return std::unexpected(created.error());
    RegistryKey& key = created->first;
    for (const OptionSpec& spec : table) {
        std::optional<OptionValue> value = settings.get(spec.key);
        std::expected<void, OsError> done;
        if (!value) {
            // Deleted rather than skipped, or the value of an earlier save would come back at the
            // next load.
            done = key.delete_value(spec.key);
            if (!done && counts_as_deleted(done.error().code)) done = {};
        } else if (auto b = value->as_boolean()) {
            done = key.set_dword_value(spec.key, *b ? 1 : 0);
        } else if (auto c = value->as_color()) {
            done = key.set_string_value(spec.key, format_color(*c));
        } else if (auto f = value->as_time_format()) {
            done = key.set_string_value(spec.key, format_time_format(*f));
        } else if (auto n = value->as_number()) {
            // The cast keeps the bits, so -1 is stored as 0xFFFFFFFF and `read_dword` turns it
            // back into -1.
            done = key.set_dword_value(spec.key, static_cast<std::uint32_t>(*n));
        }
        // The first failure ends the save; options earlier in the table stay written or deleted,
        // as nothing is rolled back.
        if (!done) {
            key.close();
            return done;
        }
    }
    key.close();
    return {};
}

}  // namespace horavelle_windows::settings_store
