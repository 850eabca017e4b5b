// Evaluates a tree: one pass over its nodes, children first, keeping the
// values on a stack. The first node that fails fails the whole formula; every
// operand is evaluated before its operator, so nothing short-circuits.

#include "metadata/formula/expression/messages.hpp"
#include "metadata/formula/expression/program.hpp"

namespace horavelle_core::metadata::formula::expression::detail {

Result<Value> evaluate_program(const ProgramData& program, const Context& context) {
    std::vector<Value> stack;
    stack.reserve(program.max_stack);
    for (const Node& node : program.nodes) {
        switch (node.op) {
            case Operator::Constant:
                stack.push_back(program.constants[node.index]);
                break;
            case Operator::Read: {
                const std::string& name = program.names[node.index];
                auto value = context.variable_at(node.index, name);
                if (!value) return std::unexpected(Error::missing_variable(name));
                stack.push_back(std::move(*value));
                break;
            }
            case Operator::Write:
                // Stands in for the target; the assignment itself fails.
                stack.emplace_back();
                break;
            case Operator::Call: {
                const std::string& name = program.names[node.index];
                Value argument;
                if (node.operands == 1) {
                    argument = std::move(stack.back());
                    stack.pop_back();
                }
                auto result = context.call_function(name, argument);
                if (!result) result = call_builtin_function(name, argument);
                if (!result) return std::unexpected(function_not_found(name));
                if (!*result) return std::unexpected(std::move(result->error()));
                stack.push_back(std::move(**result));
                break;
            }
            default: {
                const std::size_t first = stack.size() - node.operands;
                auto result = apply_operator(node.op, std::span<Value>(stack.data() + first, node.operands));
                if (!result) return std::unexpected(std::move(result.error()));
                stack.resize(first);
                stack.push_back(std::move(*result));
                break;
            }
        }
    }
    if (stack.empty()) return Value::empty();
    return std::move(stack.back());
}

}  // namespace horavelle_core::metadata::formula::expression::detail
