// Builds the operator tree from tokens by precedence climbing, emitting nodes
// children first. Brackets, sign and negation operators, function calls and
// assignments each nest one level; deeper than max_nesting_depth is refused,
// which also bounds the recursion here.

#include <algorithm>
#include <optional>

#include "metadata/formula/expression/messages.hpp"
#include "metadata/formula/expression/program.hpp"
#include "metadata/formula/expression/tokenizer.hpp"

namespace horavelle_core::metadata::formula::expression::detail {
namespace {

// Lies between '*' at 100 and '^' at 120, so '-2 * 3' negates 2 before multiplying.
constexpr int unary_precedence = 110;

// A higher precedence binds tighter.
struct BinaryInfo {
    Operator op;
    int precedence;
};

// Gives nothing for tokens that cannot stand between two operands. Assignments at 50 bind tighter
// than the comma at 40, so 'a = 1, 2' is a tuple whose first part is the assignment.
std::optional<BinaryInfo> binary_info(TokenKind kind) {
    switch (kind) {
        case TokenKind::Hat: return BinaryInfo{Operator::Power, 120};
        case TokenKind::Star: return BinaryInfo{Operator::Multiply, 100};
        case TokenKind::Slash: return BinaryInfo{Operator::Divide, 100};
        case TokenKind::Percent: return BinaryInfo{Operator::Modulo, 100};
        case TokenKind::Plus: return BinaryInfo{Operator::Add, 95};
        case TokenKind::Minus: return BinaryInfo{Operator::Subtract, 95};
        case TokenKind::Equal: return BinaryInfo{Operator::Equal, 80};
        case TokenKind::NotEqual: return BinaryInfo{Operator::NotEqual, 80};
        case TokenKind::Greater: return BinaryInfo{Operator::Greater, 80};
        case TokenKind::Less: return BinaryInfo{Operator::Less, 80};
        case TokenKind::GreaterEqual: return BinaryInfo{Operator::GreaterEqual, 80};
        case TokenKind::LessEqual: return BinaryInfo{Operator::LessEqual, 80};
        case TokenKind::And: return BinaryInfo{Operator::And, 75};
        case TokenKind::Or: return BinaryInfo{Operator::Or, 70};
        case TokenKind::Comma: return BinaryInfo{Operator::Tuple, 40};
        case TokenKind::Semicolon: return BinaryInfo{Operator::Chain, 0};
        default:
            if (is_assignment(kind)) return BinaryInfo{Operator::Assign, 50};
            return std::nullopt;
    }
}

// The tokenizer lets only an escaped quote or backslash through, so dropping the backslash and
// keeping the next character is enough.
std::string unescape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size()) ++i;
        out += text[i];
    }
    return out;
}

// The parse methods share position_, the growing program_ and error_. A failure is recorded, not
// thrown, so each method must test error_ after a nested call and stop.
class Builder {
public:
    explicit Builder(std::span<const Token> tokens) : tokens_(tokens) {}

    Result<ProgramData> run() {
        const bool has_value = parse_expression(0);
        // At precedence 0 the parse stops early without an error only at a ')', which no open
        // bracket claims here.
        if (!error_ && position_ < tokens_.size()) fail(unmatched_closing_parenthesis());
        if (error_) return std::unexpected(std::move(*error_));
        // Text without tokens still needs one node, so that evaluation has a value to return.
        if (!has_value) emit_constant(Value::empty());
        return std::move(program_);
    }

private:
    // Holds one level of depth for as long as it is in scope. The constructor can only record the
    // failure, so whoever creates one must test error_ before parsing further; otherwise the
    // recursion would go on. The destructor gives the level back on each return path.
    class NestingLevel {
    public:
        explicit NestingLevel(Builder& builder) : builder_(builder) {
            if (++builder_.depth_ > max_nesting_depth) builder_.fail(nested_too_deeply());
        }
        ~NestingLevel() { --builder_.depth_; }
        NestingLevel(const NestingLevel&) = delete;
        NestingLevel& operator=(const NestingLevel&) = delete;

    private:
        Builder& builder_;
    };

    bool at_end() const { return position_ >= tokens_.size(); }

    void fail(Error error) {
        // Keeps the first error, so that a later one raised on the way out does not hide the
        // cause.
        if (!error_) error_ = std::move(error);
    }

    void emit(Operator op, std::uint32_t operands, std::uint32_t index = 0) {
        program_.nodes.push_back(Node{op, operands, index});
        // A node takes its operands off the stack and leaves one value. For '1 + 2' the depth goes
        // 1, 2, then 2 - 2 + 1 = 1, and max_stack ends at 2. The operands must therefore be
        // emitted before their operator.
        stack_ = stack_ - operands + 1;
        program_.max_stack = std::max(program_.max_stack, stack_);
    }

    void emit_constant(Value value) {
        program_.constants.push_back(std::move(value));
        emit(Operator::Constant, 0, static_cast<std::uint32_t>(program_.constants.size() - 1));
    }

    // Names are not merged: a variable used twice is stored twice, each node with its own index.
    std::uint32_t add_name(std::string_view name) {
        program_.names.emplace_back(name);
        return static_cast<std::uint32_t>(program_.names.size() - 1);
    }

    // Parses operands joined by operators of at least `min_precedence`; false
    // when there was nothing to parse (an operator then takes fewer operands).
    bool parse_expression(int min_precedence) {
        // A missing left side is no error here: '* 2' becomes a Multiply with one operand, which
        // evaluation rejects.
        bool has_left = parse_operand();
        while (!error_ && !at_end()) {
            const TokenKind kind = tokens_[position_].kind;
            // Left for the caller: the bracket case of parse_operand consumes it, or run reports
            // it as unmatched.
            if (kind == TokenKind::RightParen) break;
            const auto info = binary_info(kind);
            if (!info) {
                // A value, a name, '(' or '!' where an operator is needed.
                const bool after_paren = position_ > 0 && tokens_[position_ - 1].kind == TokenKind::RightParen;
                // '1 (2)' and '(1) 2' get the bracket message, '1 2' the leaf one.
                if (kind == TokenKind::LeftParen || (after_paren && kind != TokenKind::Not)) {
                    fail(missing_operator_outside_of_brace());
                } else {
                    fail(appended_to_leaf_node());
                }
                break;
            }
            // The operator binds too loosely for this call and stays unread for an outer one.
            if (info->precedence < min_precedence) break;

            if (info->op == Operator::Tuple || info->op == Operator::Chain) {
                // One flat node for all parts: '1, 2, 3' is one tuple of three.
                std::uint32_t parts = has_left ? 1 : 0;
                while (!error_ && !at_end() && tokens_[position_].kind == kind) {
                    ++position_;
                    // Parsing one level tighter leaves the next separator of the same kind to this
                    // loop instead of nesting it. A part missing after a comma is left out, so
                    // '1,' is a tuple of one.
                    if (parse_expression(info->precedence + 1)) {
                        ++parts;
                    } else if (info->op == Operator::Chain) {
                        emit_constant(Value::empty());  // '1;' ends with the empty value
                        ++parts;
                    }
                }
                if (error_) break;
                emit(info->op, parts);
                has_left = true;
                continue;
            }

            ++position_;
            bool has_right = false;
            if (info->op == Operator::Assign) {
                NestingLevel level(*this);  // assignments group from the right
                // The same precedence lets the right side take further assignments: 'a = b = 1'
                // assigns the result of 'b = 1'.
                if (!error_) has_right = parse_expression(info->precedence);
            } else {
                // One level tighter groups from the left: '8 - 3 - 2' is (8 - 3) - 2 = 3. This
                // goes for '^' as well, so '2 ^ 3 ^ 2' is 8 ^ 2 = 64.
                has_right = parse_expression(info->precedence + 1);
            }
            if (error_) break;
            // Counts the sides that were present, from none to two; apply_operator checks the
            // number later.
            emit(info->op, (has_left ? 1 : 0) + (has_right ? 1 : 0));
            has_left = true;
        }
        return has_left && !error_;
    }

    // True means that exactly one value was added to the stack. False without an error means that
    // no token was consumed, so the caller can treat the operand as absent.
    bool parse_operand() {
        if (at_end() || error_) return false;
        const Token& token = tokens_[position_];
        switch (token.kind) {
            case TokenKind::Int: ++position_; emit_constant(Value::int_(token.integer)); return true;
            case TokenKind::Float: ++position_; emit_constant(Value::float_(token.number)); return true;
            case TokenKind::Boolean: ++position_; emit_constant(Value::boolean(token.truth)); return true;
            case TokenKind::String:
                ++position_;
                emit_constant(Value::string(token.escaped ? unescape(token.text) : std::string(token.text)));
                return true;
            case TokenKind::Name: return parse_name();
            case TokenKind::LeftParen: {
                ++position_;
                NestingLevel level(*this);
                if (error_) return false;
                const bool inner = parse_expression(0);
                if (error_) return false;
                // The inner parse stops only at an error, at the end or at ')', so past this check
                // the current token is the closing bracket.
                if (at_end()) {
                    fail(unmatched_opening_parenthesis());
                    return false;
                }
                ++position_;  // ')'
                // '()' stands for the empty value, which also makes 'f()' a call with that value
                // as its operand.
                if (!inner) emit_constant(Value::empty());
                return true;
            }
            case TokenKind::Minus:
            case TokenKind::Not: {
                ++position_;
                NestingLevel level(*this);
                if (error_) return false;
                // The operand with everything that binds tighter: '-2 ^ 2' is -(2 ^ 2).
                const bool operand = parse_expression(unary_precedence + 1);
                if (error_) return false;
                emit(token.kind == TokenKind::Minus ? Operator::Negate : Operator::Not, operand ? 1 : 0);
                return true;
            }
            default:
                return false;
        }
    }

    // A name is an assignment target before an assignment, a function before
    // '(', a name or a literal, and a variable otherwise.
    bool parse_name() {
        const std::string_view name = tokens_[position_].text;
        ++position_;
        const std::optional<TokenKind> next =
            at_end() ? std::nullopt : std::optional<TokenKind>(tokens_[position_].kind);
        if (next && is_assignment(*next)) {
            emit(Operator::Write, 0, add_name(name));
            return true;
        }
        // Brackets are optional in a call: 'f g 1' is f(g(1)). A minus is not in this list, so 'f
        // -1' subtracts 1 from a variable f.
        if (next && (*next == TokenKind::LeftParen || *next == TokenKind::Name || is_literal(*next))) {
            NestingLevel level(*this);
            if (error_) return false;
            // Takes a single operand, not an expression, so 'f 2 + 3' is f(2) + 3.
            const bool argument = parse_operand();
            if (error_) return false;
            // The argument's names are added before the function's own: 'f(x)' stores x, then f.
            emit(Operator::Call, argument ? 1 : 0, add_name(name));
            return true;
        }
        emit(Operator::Read, 0, add_name(name));
        return true;
    }

    std::span<const Token> tokens_;
    std::size_t position_ = 0;
    std::size_t depth_ = 0;
    // The number of values alive after the nodes emitted so far, as evaluation will see it.
    std::size_t stack_ = 0;
    std::optional<Error> error_;
    ProgramData program_;
};

}  // namespace

Result<ProgramData> build_program(std::span<const Token> tokens) { return Builder(tokens).run(); }

}  // namespace horavelle_core::metadata::formula::expression::detail
