// Building and evaluating operator trees.

#include <algorithm>

#include "metadata/formula/expression/program.hpp"
#include "metadata/formula/expression/tokenizer.hpp"

namespace horavelle_core::metadata::formula::expression {

struct Tree::Program : detail::ProgramData {
    explicit Program(detail::ProgramData data) : detail::ProgramData(std::move(data)) {}
};

Tree::Tree(std::unique_ptr<Program> program) : program_(std::move(program)) {}
Tree::Tree(Tree&&) noexcept = default;
Tree& Tree::operator=(Tree&&) noexcept = default;
// Defaulted here, where Program is complete, because unique_ptr needs the full type to delete it.
Tree::~Tree() = default;

// The tokens view the text, but the program holds its own copies of names and strings, so the text
// may go once this returns.
Result<Tree> Tree::build(std::string_view text) {
    auto tokens = detail::tokenize(text);
    if (!tokens) return std::unexpected(std::move(tokens.error()));
    auto program = detail::build_program(*tokens);
    if (!program) return std::unexpected(std::move(program.error()));
    return Tree(std::make_unique<Program>(std::move(*program)));
}

Result<Value> Tree::evaluate(const Context& context) const { return detail::evaluate_program(*program_, context); }

bool Tree::reads_or_assigns(std::string_view identifier) const {
    return std::any_of(program_->nodes.begin(), program_->nodes.end(), [&](const detail::Node& node) {
        // The operator is tested before the lookup because a Constant's index points into
        // constants, not names. Function names do not count.
        return (node.op == detail::Operator::Read || node.op == detail::Operator::Write) &&
               program_->names[node.index] == identifier;
    });
}

// Holds function names too, and a name once per use. The span is valid only while the tree lives.
std::span<const std::string> Tree::names() const { return program_->names; }

}  // namespace horavelle_core::metadata::formula::expression
