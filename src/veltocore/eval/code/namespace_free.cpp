#include "veltocore/eval/code/namespace_free.hpp"

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

#include "veltocore/ast/program.hpp"

namespace velto::core {

namespace {

// The statements a namespace-free body may hold: those whose names are all written in the tree
// and are read and stored the way the namespace rule above describes. Left out: routine
// definitions and CONST (they make names under the namespace that outlive the call), the
// scheduling statements (their routines are found and run under the namespace), computed
// names, and every kind not listed. DELAY and YIELD let other code run, which could make an
// M.N variable meanwhile only by assigning it under its dotted name: a routine of M makes its
// new names as locals of its own.
template <typename T, typename... Kinds>
constexpr bool kOneOf = (std::is_same_v<T, Kinds> || ...);
template <typename T>
constexpr bool kNamespaceFreeStatement =
    kOneOf<T, ast::Assignment, ast::Print, ast::If, ast::While, ast::DoLoop, ast::For, ast::ForEach,
           ast::SelectCase, ast::Return, ast::CallBasic, ast::Comment, ast::ExitFor, ast::ExitDo,
           ast::ExitWhile, ast::ExitSub, ast::ExitFunction, ast::Dim, ast::Redim, ast::Erase,
           ast::Swap, ast::Push, ast::Queue, ast::Delay, ast::Yield>;

// Every name a body mentions (more than it reads: a superset only makes the test stricter) and
// every name it calls, or `fits` false for a body that needs its namespace whatever the names.
class BodyScan {
  public:
    explicit BodyScan(std::string_view prefix) : prefix_(prefix) {}

    bool fits = true;
    std::vector<std::string_view> names;
    std::vector<std::string_view> calls;

    void operator()(const ast::Statement& statement) {
        if (!fits) return;
        ast::visit(
            [this](const auto& record) {
                using T = std::remove_cvref_t<decltype(record)>;
                if constexpr (!kNamespaceFreeStatement<T>) {
                    fits = false;
                } else {
                    if constexpr (std::is_same_v<T, ast::CallBasic>)
                        calls.push_back(record.name.view());
                    if constexpr (std::is_same_v<T, ast::Print>) fits = fits && !record.rate;
                    fields(record);
                }
            },
            statement.kind);
    }
    void operator()(const ast::Expr& expression) {
        if (!fits) return;
        switch (ast::expr_kind(expression)) {
            case ast::ExprKind::Deref:
            case ast::ExprKind::MutationLiteral:  // its points are found under the variable's name
                fits = false;
                return;
            case ast::ExprKind::Call:
                calls.push_back(std::get_if<ast::Call>(&expression.node)->name.view());
                break;
            case ast::ExprKind::Subscript: {
                // BASE.NAME(...) calls the routine of that dotted name when there is one.
                const auto& target = *std::get_if<ast::Subscript>(&expression.node)->target;
                if (const auto* member = std::get_if<ast::MemberAccess>(&target.node);
                    member && std::holds_alternative<ast::Variable>(member->object->node)) {
                    if (member->flat.empty()) fits = false;
                    calls.push_back(member->flat.view());
                }
                break;
            }
            default:
                break;
        }
        std::visit(*this, expression.node);
    }
    void operator()(const ast::MemberAccess& member) {
        (*this)(*member.object);
        dotted(member.flat.view());
    }
    void operator()(const ast::LValue::Member& member) {
        (*this)(*member.base);
        dotted(member.flat.view());
    }
    void operator()(const ast::LValue::Deref&) { fits = false; }
    void operator()(const ast::Name& name) {
        if (name.empty()) return;
        if (name.view().find('.') != std::string_view::npos)
            dotted(name.view());
        else
            names.push_back(name.view());
    }
    void operator()(const ast::BoxedName& name) { (*this)(name.get()); }
    void operator()(const ast::SourcePosition&) {}
    void operator()(const std::string&) {}

    template <typename T>
    void operator()(const std::vector<T>& items) {
        if constexpr (!std::is_arithmetic_v<T> && !std::is_enum_v<T>) {
            for (const T& item : items) (*this)(item);
        }
    }
    template <typename T>
    void operator()(const std::optional<T>& value) {
        if (value) (*this)(*value);
    }
    template <typename T>
    void operator()(const ast::OptBox<T>& value) {
        if (value) (*this)(*value);
    }
    template <typename T>
    void operator()(const ast::Box<T>& value) {
        (*this)(*value);
    }
    template <typename... T>
    void operator()(const std::variant<T...>& value) {
        std::visit(*this, value);
    }
    template <typename T>
    void operator()(const T& value) {
        if constexpr (std::is_arithmetic_v<T> || std::is_enum_v<T>) {
            return;
        } else if constexpr (ast::Record<T>) {
            fields(value);
        } else {
            (*this)(value.node);  // a sub-union: a struct around a variant of records
        }
    }

  private:
    template <typename T>
    void fields(const T& record) {
        ast::Fields<T>::each(record, [this](const char*, const auto& field) { (*this)(field); });
    }
    // A dotted name is never qualified, but one under the routine's own namespace is a
    // variable of it, which the body may make.
    void dotted(std::string_view name) {
        if (name.starts_with(prefix_)) fits = false;
    }

    std::string_view prefix_;
};

// What a dotted routine's calls need to know, worked out on its first call.
struct NamespaceFree final : ast::EvalCache::Entry {
    Callable twin;
    std::string prefix;                  // "M." for a routine of namespace M
    std::vector<const Symbol*> shadows;  // M.N for every name N the body mentions
    std::vector<std::string> calls;      // the names the body calls, as M.C and as C
    // The function-table generation whose routines were last looked at for `calls`, times two,
    // plus one when none of them was a user routine; ~0 before the first look.
    mutable std::atomic<std::uint64_t> calls_checked{~std::uint64_t{0}};
};

// Twice the table generation, plus one when every name the body calls is a builtin or no
// routine at all, looked up both as the namespace would look it up and without it.
std::uint64_t check_calls(const NamespaceFree& entry, Interpreter& interpreter) {
    FunctionTable& table = interpreter.functions();
    const std::uint64_t generation = table.generation();
    const std::uint64_t known = entry.calls_checked.load(std::memory_order_acquire);
    if (known >> 1 == generation && known != ~std::uint64_t{0}) return known;
    bool builtins_only = true;
    for (const std::string& name : entry.calls) {
        const Callable* qualified = table.find(entry.prefix + name);
        const Callable* plain = table.find(name);
        if (qualified || (plain && !plain->is_builtin)) {
            builtins_only = false;
            break;
        }
    }
    const std::uint64_t checked = generation << 1 | (builtins_only ? 1u : 0u);
    entry.calls_checked.store(checked, std::memory_order_release);
    return checked;
}

// The routine's entry, made and published; nothing() for a routine that always needs its
// namespace.
const ast::EvalCache::Entry* scan(const Callable& routine, Interpreter& interpreter) {
    const std::size_t dot = routine.name.rfind('.');
    if (!routine.body || routine.is_builtin || dot == std::string::npos ||
        routine.param_symbols.size() != routine.params.size() || !routine.short_result_symbol)
        return routine.plain_twin.publish_nothing();
    auto entry = std::make_unique<NamespaceFree>();
    entry->prefix = routine.name.substr(0, dot + 1);
    BodyScan body(entry->prefix);
    for (const ast::Statement& statement : *routine.body) body(statement);
    if (!body.fits) return routine.plain_twin.publish_nothing();
    VariableRegistry& registry = interpreter.registry();
    const auto shadow = [&](std::string_view name) {
        const Symbol* symbol = registry.intern(entry->prefix + std::string(name));
        for (const Symbol* known : entry->shadows)
            if (known == symbol) return;
        entry->shadows.push_back(symbol);
    };
    for (std::string_view name : body.names) shadow(name);
    for (const Parameter& param : routine.params) shadow(param.name);
    shadow(std::string_view(routine.name).substr(dot + 1));  // also the implicit result's M.F
    for (std::string_view name : body.calls) entry->calls.emplace_back(name);

    // The twin: the routine under its short name, as a definition outside the namespace makes
    // it, so that its result is read from the name its body assigns.
    Callable& twin = entry->twin;
    twin.name = routine.name.substr(dot + 1);
    twin.params = routine.params;
    twin.body = routine.body;
    twin.position = routine.position;
    twin.param_symbols = routine.param_symbols;
    twin.result_symbol = routine.short_result_symbol;
    twin.any_by_ref = routine.any_by_ref;
    twin.byref_assigned = routine.byref_assigned;
    twin.plain = !twin.any_by_ref;
    twin.assigns_result_only = assigns_result_only(twin);
    twin.one_line_value = one_line_value_of(twin);
    return routine.plain_twin.publish(std::move(entry));
}

}  // namespace

namespace {
const Callable* twin_for(const Callable& routine, std::size_t arguments, bool within,
                         Interpreter& interpreter) {
    const SharedComponents& shared = interpreter.shared();
    if (!shared.code_paths.namespace_free_calls || interpreter.debugger() || shared.trace ||
        arguments != routine.params.size())
        return nullptr;
    const ast::EvalCache::Entry* known = routine.plain_twin.get();
    if (!known) known = scan(routine, interpreter);
    if (known == ast::EvalCache::nothing()) return nullptr;
    const auto* entry = static_cast<const NamespaceFree*>(known);
    if (within ? interpreter.namespace_prefix() != entry->prefix : interpreter.has_namespace())
        return nullptr;
    if ((check_calls(*entry, interpreter) & 1u) == 0) return nullptr;
    VariableRegistry& registry = interpreter.registry();
    for (const Symbol* shadow : entry->shadows)
        if (registry.exists_or_reserved(shadow)) return nullptr;
    return &entry->twin;
}

}  // namespace

const Callable* namespace_free_twin(const Callable& routine, std::size_t arguments,
                                    Interpreter& interpreter) {
    return twin_for(routine, arguments, false, interpreter);
}

const Callable* namespace_free_twin_within(const Callable& routine, std::size_t arguments,
                                           Interpreter& interpreter) {
    return twin_for(routine, arguments, true, interpreter);
}

}  // namespace velto::core
