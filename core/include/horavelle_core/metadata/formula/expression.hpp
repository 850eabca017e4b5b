#pragma once
// The expression language behind face formulas: typed values, an operator tree
// built once from text, and its evaluation against a context that supplies the
// variables and may answer function calls before the built-in functions do.
//
// Whole numbers stay whole (truncating division, remainder with the dividend's
// sign, overflow and division by zero are errors), floats where a float takes
// part, and every operand is evaluated (no short-circuit). Nothing here logs.

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace horavelle_core::metadata::formula::expression {

// How deeply brackets, sign and negation operators, function calls and
// assignments may nest inside one formula. Deeper formulas are refused when
// the tree is built, so building, evaluating and showing values never recurse
// further than this.
inline constexpr std::size_t max_nesting_depth = 256;

enum class ValueType : std::uint8_t { String, Float, Int, Boolean, Tuple, Empty };

// The text as a string literal: in double quotes, '"' and '\\' preceded by a
// backslash, tab, carriage return and line feed as \t, \r, \n, other control
// characters as \u{hex}.
std::string quoted(std::string_view text);

// "String", "Float", "Int", "Boolean", "Tuple", "Empty" (as named in messages).
std::string_view type_name(ValueType type);
// "string", "float", "int", "boolean", "tuple", "empty" (what `typeof` gives).
std::string_view typeof_name(ValueType type);

class Value {
public:
    using Tuple = std::vector<Value>;

    // The empty value.
    Value() = default;

    static Value string(std::string text) { return Value(Storage(std::in_place_index<0>, std::move(text))); }
    static Value float_(double number) { return Value(Storage(std::in_place_index<1>, number)); }
    static Value int_(std::int64_t number) { return Value(Storage(std::in_place_index<2>, number)); }
    static Value boolean(bool truth) { return Value(Storage(std::in_place_index<3>, truth)); }
    static Value tuple(Tuple values) { return Value(Storage(std::in_place_index<4>, std::move(values))); }
    static Value empty() { return Value(); }

    ValueType type() const { return static_cast<ValueType>(data_.index()); }

    // The content when the value is of that kind, else null.
    const std::string* if_string() const { return std::get_if<0>(&data_); }
    const double* if_float() const { return std::get_if<1>(&data_); }
    const std::int64_t* if_int() const { return std::get_if<2>(&data_); }
    const bool* if_boolean() const { return std::get_if<3>(&data_); }
    const Tuple* if_tuple() const { return std::get_if<4>(&data_); }
    bool is_empty() const { return data_.index() == 5; }
    // The text to change in place, when the value is a `String`.
    std::string* if_string() { return std::get_if<0>(&data_); }

    // Equal only when of the same kind with the same content; a not-a-number
    // float is unequal to itself, tuples compare element by element.
    friend bool operator==(const Value& a, const Value& b) { return a.data_ == b.data_; }

    // Int(3), Float(8.0), Boolean(true), String("a\"b"), Tuple([Int(1), Int(2)]), Empty
    std::string debug_string() const;
    // 3, 8, true, "a"b", (1, 2), ()
    std::string display_string() const;

private:
    using Storage = std::variant<std::string, double, std::int64_t, bool, Tuple, std::monostate>;
    explicit Value(Storage data) : data_(std::move(data)) {}
    Storage data_{std::in_place_index<5>};
};

// An error of building or evaluating a formula. Only a missing variable keeps
// its name apart, so that the face layer can word it for authors.
class Error {
public:
    enum class Kind : std::uint8_t {
        MissingVariable,  // `name()` is the variable's name
        Other,
    };

    static Error missing_variable(std::string name) { return Error(Kind::MissingVariable, std::move(name)); }
    // Any other error, with its complete message.
    static Error message(std::string text) { return Error(Kind::Other, std::move(text)); }
    // A message of the context or the tokenizer, shown as "Error: {}".
    static Error custom(std::string_view text);

    Kind kind() const { return kind_; }
    // The variable's name for a missing variable; the message otherwise.
    const std::string& name() const { return text_; }
    // The full message, e.g. "Error dividing 1 / 0" or
    // "Variable identifier is not bound to anything by context: \"x\".".
    std::string text() const;

    friend bool operator==(const Error&, const Error&) = default;

private:
    Error(Kind kind, std::string text) : kind_(kind), text_(std::move(text)) {}
    Kind kind_;
    std::string text_;
};

template <typename T>
using Result = std::expected<T, Error>;

// What a formula sees while it is evaluated.
class Context {
public:
    virtual ~Context() = default;
    // The variable's value, or none when the context does not know it.
    virtual std::optional<Value> variable(std::string_view name) const = 0;
    // The same for the variable that a tree reads under names()[slot] (see
    // Tree::names), for a context that looked the tree's names up beforehand.
    // By default the name is looked up.
    virtual std::optional<Value> variable_at(std::size_t slot, std::string_view name) const;
    // The result of the context's own function of that name, or none when it
    // has no such function (the built-in functions are tried next).
    virtual std::optional<Result<Value>> call_function(std::string_view name, const Value& argument) const;
};

// The built-in function of that name applied to the argument, or none when
// there is no built-in of that name.
std::optional<Result<Value>> call_builtin_function(std::string_view name, const Value& argument);

// An operator tree, immutable once built; it may be evaluated any number of
// times, from any thread at once.
class Tree {
public:
    // Reads the text as UTF-8 (invalid UTF-8 is refused) and builds its tree.
    static Result<Tree> build(std::string_view text);

    Tree(Tree&&) noexcept;
    Tree& operator=(Tree&&) noexcept;
    ~Tree();

    Result<Value> evaluate(const Context& context) const;

    // Whether a variable read or an assignment target names exactly `identifier`.
    bool reads_or_assigns(std::string_view identifier) const;

    // The names of the tree's variable reads, assignment targets and function
    // calls, one per node, so repeats included. Evaluation asks the context for
    // a variable with its slot in this list (Context::variable_at).
    std::span<const std::string> names() const;

private:
    struct Program;
    explicit Tree(std::unique_ptr<Program> program);
    std::unique_ptr<Program> program_;
};

}  // namespace horavelle_core::metadata::formula::expression
