#pragma once
// The operator tree in the form it is evaluated in: its nodes listed children
// first (post-order), so that evaluation is one loop over a stack of values and
// neither evaluation, nor walking, nor freeing the tree recurses.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "horavelle_core/metadata/formula/expression.hpp"

namespace horavelle_core::metadata::formula::expression::detail {

enum class Operator : std::uint8_t {
    Constant,  // leaf: constants[index]
    Read,      // leaf: the variable names[index]
    Write,     // leaf: the assignment target names[index]
    Call,      // the function names[index] applied to its one operand
    Add, Subtract, Negate, Multiply, Divide, Modulo, Power,
    Equal, NotEqual, Greater, Less, GreaterEqual, LessEqual,
    And, Or, Not,
    Assign,  // every assignment operator; formulas cannot change variables
    Tuple,
    Chain,
};

struct Node {
    Operator op;
    std::uint32_t operands;  // how many of the preceding values it takes
    std::uint32_t index;     // into constants or names
};

struct ProgramData {
    std::vector<Node> nodes;
    std::vector<Value> constants;
    std::vector<std::string> names;
    std::size_t max_stack = 0;  // the most values alive at once while evaluating
};

struct Token;

Result<ProgramData> build_program(std::span<const Token> tokens);

Result<Value> evaluate_program(const ProgramData& program, const Context& context);

// Applies an operator (not a leaf or a call) to its operands' values, which it
// may move from.
Result<Value> apply_operator(Operator op, std::span<Value> operands);

}  // namespace horavelle_core::metadata::formula::expression::detail
