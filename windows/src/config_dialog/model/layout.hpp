#pragma once
// Where the settings dialog puts each control and what it shows at first, worked
// out from a face's option table and its current values. Positions and sizes are
// logical pixels in the dialog's client area; the toolkit scales them.

#include "horavelle_core/settings.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace horavelle_windows::config_dialog::model {

struct Point {
    int x = 0;
    int y = 0;
    friend bool operator==(const Point&, const Point&) = default;
};

struct Size {
    int width = 0;
    int height = 0;
    friend bool operator==(const Size&, const Size&) = default;
};

struct Rect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    friend bool operator==(const Rect&, const Rect&) = default;
};

// A Boolean option: one check box labelled with the option's label.
struct CheckBoxRowLayout {
    std::string key;
    std::string text;
    Rect box;
    bool checked = false;
};

// A Color option: "Label:", a text input with "#rrggbb", "Choose..." and "Default".
struct ColorRowLayout {
    std::string key;
    std::string label;
    Rect label_rect;
    Rect input;
    Rect choose;
    Rect reset;
    std::string text;
    horavelle_core::settings::Rgb default_color;
};

// A TimeFormat option: "Label:" and a choose-only combo box.
struct TimeFormatRowLayout {
    std::string key;
    std::string label;
    Rect label_rect;
    Rect combo;
    int selected = 0;  // index into TIME_FORMAT_ITEMS
};

// A Number option: "Label (min to max):" and a text input with the value in decimal.
struct NumberRowLayout {
    std::string key;
    std::string label;
    Rect label_rect;
    Rect input;
    std::string text;
    std::int32_t minimum = 0;
    std::int32_t maximum = 0;
};

using RowLayout = std::variant<CheckBoxRowLayout, ColorRowLayout, TimeFormatRowLayout, NumberRowLayout>;

struct TextLayout {
    std::string text;
    Rect rect;
};

struct FooterLayout {
    TextLayout version;
    TextLayout notice;
    Rect ok;
    Rect cancel;
};

// The control that holds the keyboard focus when the dialog opens. The choice
// goes by kind, not by row order.
enum class InitialFocus { FirstCheckBox, FirstChooseButton, FirstTimeFormat, FirstNumberInput, OkButton };

struct DialogLayout {
    std::string title;
    std::vector<RowLayout> rows;  // one per option, in table order
    std::optional<TextLayout> no_settings;  // only for an empty table
    FooterLayout footer;
    Size client;
    InitialFocus focus = InitialFocus::OkButton;
};

// The dialog's window is first placed here, then centred as a box of this size.
inline constexpr Point INITIAL_ORIGIN{300, 300};
inline constexpr Size CENTRED_BOX{380, 300};

DialogLayout lay_out_dialog(std::string_view face_name, std::string_view version, std::string_view notice,
                            horavelle_core::settings::OptionTable table,
                            const horavelle_core::settings::SettingsMap& current);

// The top-left corner that centres a box of `box` in `work_area` (integer halves,
// rounded toward zero, as the work area may be smaller than the box).
Point centred_origin(Rect work_area, Size box);

}  // namespace horavelle_windows::config_dialog::model
