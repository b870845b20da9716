#include "veltocore/eval/walker/byref_params.hpp"

#include <cctype>
#include <string_view>

#include "veltocore/ast/program.hpp"
#include "veltocore/ast/statement_walk.hpp"

namespace velto::core {

namespace {

constexpr std::uint64_t kEvery = ~std::uint64_t{0};

bool same_name(std::string_view a, std::string_view b) noexcept {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(a[i])) !=
            std::toupper(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

std::uint64_t parameters_named(std::string_view name, const std::vector<Parameter>& params) {
    std::uint64_t bits = 0;
    for (std::size_t i = 0; i < params.size(); ++i)
        if (same_name(name, params[i].name)) bits |= i < 64 ? std::uint64_t{1} << i : kEvery;
    return bits;
}

// The parameters an assignment to `target` may store through an alias: the one it names, or
// for a cell or member the one its base names; every one for a name computed when it runs.
std::uint64_t assigned_by(const ast::LValue& target, const std::vector<Parameter>& params) {
    const ast::LValue* base = &target;
    for (;;) {
        switch (base->kind()) {
            case ast::LValue::Kind::Variable:
                return parameters_named(std::get<ast::LValue::Variable>(base->node).name.view(),
                                        params);
            case ast::LValue::Kind::Subscript:
                base = &*std::get<ast::LValue::Subscript>(base->node).base;
                break;
            case ast::LValue::Kind::Member:
                base = &*std::get<ast::LValue::Member>(base->node).base;
                break;
            case ast::LValue::Kind::Deref:
                return kEvery;
        }
    }
}

}  // namespace

std::uint64_t byref_parameters_assigned(const std::vector<ast::Statement>& body,
                                        const std::vector<Parameter>& params) {
    std::uint64_t bits = 0;
    ast::for_each_statement(body, [&](const ast::Statement& statement) {
        if (const auto* assignment = statement.kind.get_if<ast::Assignment>()) {
            bits |= assigned_by(assignment->target, params);
            return;
        }
        if (const auto* loop = statement.kind.get_if<ast::For>()) {
            bits |= parameters_named(loop->variable.view(), params);
            return;
        }
        // Kinds that store no variable of this call themselves (their nested statements are
        // visited on their own); any other kind may, so every parameter keeps its alias.
        if (statement.kind.get_if<ast::If>() || statement.kind.get_if<ast::While>() ||
            statement.kind.get_if<ast::DoLoop>() || statement.kind.get_if<ast::SelectCase>() ||
            statement.kind.get_if<ast::CallBasic>() || statement.kind.get_if<ast::Print>() ||
            statement.kind.get_if<ast::Return>() || statement.kind.get_if<ast::Goto>() ||
            statement.kind.get_if<ast::Label>() || statement.kind.get_if<ast::Comment>() ||
            statement.kind.get_if<ast::ExitSub>() || statement.kind.get_if<ast::ExitFunction>() ||
            statement.kind.get_if<ast::ExitFor>() || statement.kind.get_if<ast::ExitWhile>() ||
            statement.kind.get_if<ast::ExitDo>())
            return;
        bits = kEvery;
    });
    return bits;
}

}  // namespace velto::core
