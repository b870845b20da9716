// The name and type checker: resolves every name, gives every expression its type (making
// abstract literals concrete where they meet a type), folds constant expressions, and checks
// statements, calls and returns. Entry points and bindings are checked after it
// (entry_points.cpp).
#include <algorithm>
#include <string>
#include <unordered_map>

#include "veltogfx/wgsl/checked_module.hpp"
#include "veltogfx/wgsl/entry_points.hpp"
#include "veltogfx/wgsl/failure.hpp"
#include "veltogfx/wgsl/limits.hpp"

namespace velto::gfx::wgsl {

namespace {

// What a name stands for. check_identifier picks the type and value of a name by it, and
// check_reference whether an assignment may go through that name. Module-scope vars are entered as
// uniform whatever their type, so code that meets that kind must look at global_types to tell a
// buffer from a texture or sampler.
enum class SymbolKind : std::uint8_t {
    let_value,
    var_value,
    local_const,
    parameter,
    module_const,
    uniform,
    texture,
    sampler,
    function,
    structure,
};

// The type is filled in for local names. Module names are entered before anything is resolved and
// keep an empty type here; their types come from global_types, const_values_ or the function and
// struct tables, through index.
struct Symbol {
    SymbolKind kind = SymbolKind::let_value;
    std::uint32_t index = 0;  // StmtId, parameter index, or index of the module declaration
    Span span;
    Type type;
};

// What a statement can do next: go on, return (or discard), leave the loop.
enum Behaviour : std::uint8_t { next = 1, returns = 2, breaks = 4 };

struct VectorAlias {
    std::string_view name;
    ScalarKind scalar;
    std::uint8_t width;
};

// vector_alias returns pointers into this table. An alias fixes both scalar and width, so callers
// refuse template parameters after it: vec3f stands for vec3<f32>, and vec3f<f32> is an error.
constexpr VectorAlias kVectorAliases[] = {
    {"vec2f", ScalarKind::f32, 2}, {"vec3f", ScalarKind::f32, 3}, {"vec4f", ScalarKind::f32, 4},
    {"vec2i", ScalarKind::i32, 2}, {"vec3i", ScalarKind::i32, 3}, {"vec4i", ScalarKind::i32, 4},
    {"vec2u", ScalarKind::u32, 2}, {"vec3u", ScalarKind::u32, 3}, {"vec4u", ScalarKind::u32, 4},
};

// Serves error messages: these names are reported as not supported instead of unknown. The list is
// consulted after the module's own declarations, so a module may still declare a struct with one
// of these names.
constexpr std::string_view kUnsupportedTypes[] = {"f16",
                                                  "vec2h",
                                                  "vec3h",
                                                  "vec4h",
                                                  "mat2x2",
                                                  "mat2x3",
                                                  "mat2x4",
                                                  "mat3x2",
                                                  "mat3x3",
                                                  "mat3x4",
                                                  "mat4x2",
                                                  "mat4x3",
                                                  "mat4x4",
                                                  "mat2x2f",
                                                  "mat3x3f",
                                                  "mat4x4f",
                                                  "ptr",
                                                  "atomic",
                                                  "sampler_comparison",
                                                  "texture_1d",
                                                  "texture_3d",
                                                  "texture_cube",
                                                  "texture_cube_array",
                                                  "texture_2d_array",
                                                  "texture_multisampled_2d",
                                                  "texture_depth_2d",
                                                  "texture_storage_2d",
                                                  "texture_external",
                                                  "texture_depth_cube",
                                                  "texture_depth_2d_array"};

// An empty result means that the name is not a scalar type, and callers go on to the next kind of
// type. The abstract kinds are missing because source text cannot name them.
std::optional<ScalarKind> scalar_type_name(std::string_view name) {
    if (name == "f32") return ScalarKind::f32;
    if (name == "i32") return ScalarKind::i32;
    if (name == "u32") return ScalarKind::u32;
    if (name == "bool") return ScalarKind::boolean;
    return std::nullopt;
}

// The width doubles as the answer to whether the name is a vector template: 0 means no, which lets
// callers test and use it in one if.
std::uint8_t vector_width_of(std::string_view name) {
    if (name == "vec2") return 2;
    if (name == "vec3") return 3;
    if (name == "vec4") return 4;
    return 0;
}

const VectorAlias* vector_alias(std::string_view name) {
    for (const auto& alias : kVectorAliases) {
        if (alias.name == name) return &alias;
    }
    return nullptr;
}

bool is_unsupported_type(std::string_view name) {
    return std::find(std::begin(kUnsupportedTypes), std::end(kUnsupportedTypes), name) !=
           std::end(kUnsupportedTypes);
}

// Relies on the order of the enumerators: the comparisons must stand at the end of BinaryOp, from
// equal on, with the arithmetic, bitwise and logical operators before them. An operator added at
// the end would get a bool result from binary_type.
bool is_comparison(BinaryOp op) {
    return op >= BinaryOp::equal;
}

std::string quoted(std::string_view text) {
    return "'" + std::string(text) + "'";
}

// Walks the syntax tree once and writes its findings into the side tables of CheckedModule, which
// use the ids of the tree. The tree itself is read through a const reference. Scopes, the current
// function and the state of half-resolved declarations live in members, so one Checker serves one
// module and run is called once. An error leaves through fail and is not recovered from, which is
// why members are not restored on that path.
class Checker {
  public:
    explicit Checker(CheckedModule& out) : out_(out), m_(out.module) {}

    // The order of the passes matters. Names come first so that declarations may refer to later
    // ones; signatures precede bodies so that a call can be checked against a function declared
    // further down; struct order comes last because it reads the finished member lists.
    void run() {
        // The side tables get their final size here, before any checking. Many methods hold an
        // ExprInfo reference across recursive check_expr calls, so growing exprs later would leave
        // those references dangling.
        out_.exprs.resize(m_.exprs.size());
        out_.stmt_types.resize(m_.stmts.size());
        out_.stmt_values.resize(m_.stmts.size());
        out_.global_types.resize(m_.globals.size());
        out_.functions.resize(m_.functions.size());
        out_.types.set_struct_count(m_.structs.size());
        expr_symbols_.resize(m_.exprs.size());
        struct_state_.resize(m_.structs.size());
        // Each struct starts at depth 1, the depth of a struct without struct members;
        // resolve_struct raises it.
        struct_depth_.resize(m_.structs.size(), 1);
        const_state_.resize(m_.consts.size());
        const_values_.resize(m_.consts.size());
        member_maps_.resize(m_.structs.size());

        declare_module_names();
        // The loops make sure that unused declarations are checked as well. A struct or constant
        // that was already resolved because something else named it returns at once.
        for (std::uint32_t i = 0; i < m_.structs.size(); ++i) resolve_struct(i);
        for (std::uint32_t i = 0; i < m_.globals.size(); ++i) resolve_global(i);
        for (std::uint32_t i = 0; i < m_.consts.size(); ++i) resolve_const(i);
        for (std::uint32_t i = 0; i < m_.functions.size(); ++i) resolve_signature(i);
        for (std::uint32_t i = 0; i < m_.functions.size(); ++i) check_body(i);
        order_structs();
    }

  private:
    // ---- names

    std::string_view text(Span span) const { return m_.text(span); }
    std::string name(const Type& type) const { return out_.types.name(type); }

    void declare_module_names() {
        // Enters one name and refuses a second declaration of it. Structs, vars, constants and
        // functions share one map, so a struct and a function cannot have the same name. The type
        // stays empty at this stage.
        const auto declare = [&](Span span, SymbolKind kind, std::uint32_t index) {
            const auto [it, inserted] =
                module_symbols_.emplace(text(span), Symbol{kind, index, span, {}});
            if (!inserted) redefinition(span, it->second.span);
        };
        for (std::uint32_t i = 0; i < m_.structs.size(); ++i) {
            declare(m_.structs[i].name, SymbolKind::structure, i);
        }
        for (std::uint32_t i = 0; i < m_.globals.size(); ++i) {
            // Textures and samplers are entered as uniform too, because types are not resolved
            // yet. The distinction is made later through global_types.
            declare(m_.globals[i].name, SymbolKind::uniform, i);
        }
        for (std::uint32_t i = 0; i < m_.consts.size(); ++i) {
            declare(m_.consts[i].name, SymbolKind::module_const, i);
        }
        for (std::uint32_t i = 0; i < m_.functions.size(); ++i) {
            declare(m_.functions[i].name, SymbolKind::function, i);
        }
    }

    [[noreturn]] void redefinition(Span span, Span first) const {
        const std::string_view before = std::string_view(m_.source).substr(0, first.offset);
        const auto line = 1 + std::count(before.begin(), before.end(), '\n');
        fail(span, "redefinition of " + quoted(text(span)) + " (first defined on line " +
                       std::to_string(line) + ")");
    }

    const Symbol* find_local(std::string_view key) const {
        // top_ maps a name to its innermost entry. A name whose scopes have all closed stays in
        // the map with kNoId, so a found key is not enough and the value must be tested too.
        const auto it = top_.find(key);
        if (it == top_.end() || it->second == kNoId) return nullptr;
        return &entries_[it->second].symbol;
    }

    const Symbol* find_module(std::string_view key) const {
        const auto it = module_symbols_.find(key);
        return it == module_symbols_.end() ? nullptr : &it->second;
    }

    // A scope is just the number of entries that existed when it opened; entries from that index
    // on belong to it. Each call needs a matching pop_scope.
    void push_scope() { scope_marks_.push_back(entries_.size()); }

    // Undoes the declarations of the innermost scope from last to first.
    void pop_scope() {
        const std::size_t mark = scope_marks_.back();
        scope_marks_.pop_back();
        while (entries_.size() > mark) {
            // Puts back what the name meant before this entry: the index of the declaration it
            // shadowed, or kNoId if there was none. With an outer x at 0 and an inner x at 3,
            // closing the inner scope sets top_ for x back to 0.
            top_[entries_.back().name] = entries_.back().previous;
            entries_.pop_back();
        }
    }

    // Adds a name to the innermost scope, so push_scope must have run before. The name becomes
    // visible from here on, which means that callers check an initializer first.
    void declare_local(Span span, Symbol symbol) {
        const std::string_view key = text(span);
        auto [it, inserted] = top_.emplace(key, kNoId);
        // An entry at or above the mark of the current scope was declared in this same scope and
        // clashes. With a mark of 2, an existing x at index 1 is merely shadowed, while one at
        // index 2 is a redefinition.
        if (it->second != kNoId && it->second >= scope_marks_.back()) {
            redefinition(span, entries_[it->second].symbol.span);
        }
        symbol.span = span;
        // The entry remembers the index it shadows, which is the old value in top_. That value
        // must be saved before the next line overwrites it, or pop_scope could not bring the outer
        // name back.
        entries_.push_back(ScopeEntry{key, symbol, it->second});
        it->second = static_cast<std::uint32_t>(entries_.size() - 1);
    }

    // ---- types

    [[noreturn]] void not_a_type(Span span, std::string_view what) const {
        fail(span, quoted(text(span)) + " is " + std::string(what) + ", not a type");
    }

    // Turns the written type into a Type or fails. Names are tried from the nearest meaning
    // outward: local values, module declarations, then predeclared types. A module struct named
    // vec2f therefore hides the alias. The last steps serve to word the error.
    Type resolve_type(TypeSyntaxId id) {
        const TypeSyntax& syntax = m_.types[id];
        const std::string_view type_name = text(syntax.name);
        if (find_local(type_name)) not_a_type(syntax.name, "a value");
        if (const Symbol* symbol = find_module(type_name)) {
            if (symbol->kind == SymbolKind::function) not_a_type(syntax.name, "a function");
            if (symbol->kind != SymbolKind::structure) not_a_type(syntax.name, "a value");
            if (syntax.has_template) fail(syntax.span, "a struct takes no template parameters");
            // The struct may be declared later in the source, so it is resolved on demand here.
            // This is also where a struct that contains itself is noticed, as the nested call
            // finds it still in progress.
            resolve_struct(symbol->index);
            return Type::of_struct(symbol->index);
        }
        if (const auto scalar = scalar_type_name(type_name)) {
            if (syntax.has_template)
                fail(syntax.span, quoted(type_name) + " takes no template parameters");
            return Type::of_scalar(*scalar);
        }
        if (const std::uint8_t width = vector_width_of(type_name)) {
            // The element type must be given here because a type has no arguments to infer it
            // from. A constructor call such as vec3(1, 2, 3) without it does not come through this
            // function; check_call handles it.
            if (syntax.param_count != 1) {
                fail(syntax.span, quoted(type_name) + " needs one element type, as in vec" +
                                      std::to_string(width) + "<f32>");
            }
            return Type::of_vector(element_type(syntax, 0), width);
        }
        if (const VectorAlias* alias = vector_alias(type_name)) {
            if (syntax.has_template)
                fail(syntax.span, quoted(type_name) + " takes no template parameters");
            return Type::of_vector(alias->scalar, alias->width);
        }
        if (type_name == "array") return resolve_array(syntax);
        if (type_name == "texture_2d") {
            // The count is tested first, since element_type reads parameter 0 and must not be
            // called when there is none.
            if (syntax.param_count != 1 || element_type(syntax, 0) != ScalarKind::f32) {
                fail(syntax.span, "only texture_2d<f32> is supported");
            }
            return Type{TypeKind::texture_2d};
        }
        if (type_name == "sampler") {
            if (syntax.has_template) fail(syntax.span, "'sampler' takes no template parameters");
            return Type{TypeKind::sampler};
        }
        if (is_unsupported_type(type_name)) {
            fail(syntax.name, "the type " + quoted(type_name) + " is not supported");
        }
        if (find_builtin(type_name) || is_unsupported_builtin(type_name)) {
            not_a_type(syntax.name, "a built-in function");
        }
        fail(syntax.name, "unknown type " + quoted(type_name));
    }

    ScalarKind element_type(const TypeSyntax& syntax, std::uint32_t i) {
        const TemplateParam& param = m_.template_param(syntax, i);
        // A template parameter holds either an expression or a type, and param.id indexes a
        // different table for each. This test must come before the id is used as a type.
        if (param.is_expr) fail(m_.exprs[param.id].span, "expected an element type");
        const Type element = resolve_type(param.id);
        if (!element.is_scalar()) {
            fail(m_.types[param.id].span, "the element type must be f32, i32, u32 or bool");
        }
        return element.scalar;
    }

    // Arrays need an element type and a count known at compile time. The element must be a scalar,
    // a vector or a struct; the struct is resolved before the array type is made, so its size is
    // known when check_size asks for it.
    Type resolve_array(const TypeSyntax& syntax) {
        if (syntax.param_count == 1) fail(syntax.span, "runtime-sized arrays are not supported");
        if (syntax.param_count != 2)
            fail(syntax.span, "an array type is written array<type, count>");
        const TemplateParam& element_param = m_.template_param(syntax, 0);
        if (element_param.is_expr)
            fail(m_.exprs[element_param.id].span, "expected an element type");
        const Type element = resolve_type(element_param.id);
        const Span element_span = m_.types[element_param.id].span;
        if (element.kind == TypeKind::array)
            fail(element_span, "arrays of arrays are not supported");
        if (!element.is_scalar_or_vector() && element.kind != TypeKind::structure) {
            fail(element_span, "an array cannot hold " + name(element));
        }
        const TemplateParam& count_param = m_.template_param(syntax, 1);
        std::optional<ConstValue> count;
        Span count_span;
        // The count can arrive in two forms. array<f32, 2 + 2> carries an expression, which is
        // checked and must fold to 4. In array<f32, N> the lone name can arrive as type syntax,
        // and the other branch looks it up as a module constant.
        if (count_param.is_expr) {
            count_span = m_.exprs[count_param.id].span;
            count = check_expr(count_param.id).value;
        } else {
            const TypeSyntax& count_syntax = m_.types[count_param.id];
            count_span = count_syntax.span;
            const Symbol* symbol =
                count_syntax.has_template ? nullptr : find_module(text(count_syntax.name));
            if (symbol && symbol->kind == SymbolKind::module_const)
                count = resolve_const(symbol->index);
        }
        // count stays empty if the expression did not fold or the name is not a module constant.
        // The kinds accepted include an unsuffixed integer literal, whose type is still abstract.
        if (!count || !count->type.is_scalar() || !is_integer(count->type.scalar)) {
            fail(count_span, "the size of an array must be a constant integer");
        }
        // The range is tested on the 64-bit value, before the narrowing to 32 bits below, so a
        // negative or huge count is refused rather than cut down to something plausible.
        if (count->i[0] < 1 || count->i[0] > static_cast<std::int64_t>(kMaxArrayElements)) {
            fail(count_span,
                 "the size of an array must be from 1 to " + std::to_string(kMaxArrayElements));
        }
        const Type array = out_.types.array_of(element, static_cast<std::uint32_t>(count->i[0]));
        check_size(array, syntax.span);
        return array;
    }

    // Called for array and struct types as they are completed. A nested type has passed this test
    // before the type that holds it is measured, which limits how large the sizes fed into an
    // outer layout can be.
    void check_size(const Type& type, Span span) const {
        const std::uint64_t size = out_.types.layout(type).size;
        if (size > kMaxTypeBytes) {
            fail(span, "the type " + name(type) + " has " + std::to_string(size) +
                           " bytes; types of more than " + std::to_string(kMaxTypeBytes) +
                           " bytes are not supported");
        }
    }

    // Nested declarations (a struct holding a struct, a constant naming a constant) are
    // resolved depth first; the depth is bounded like any other nesting.
    class Depth {
      public:
        // Counts one level for the lifetime of the object. The counter is shared by structs and
        // constants, so a chain that alternates between them, such as a struct with an array sized
        // by a constant, is bounded as a whole.
        Depth(std::uint32_t& depth, Span span) : depth_(depth) {
            if (++depth_ > kMaxNesting) {
                fail(span, "declarations refer to each other more than " +
                               std::to_string(kMaxNesting) + " levels deep");
            }
        }
        ~Depth() { --depth_; }
        Depth(const Depth&) = delete;
        Depth& operator=(const Depth&) = delete;

      private:
        std::uint32_t& depth_;
    };

    // Fills in the members of one struct, resolving the structs it holds first. The state goes
    // from 0 (untouched) through 1 (in progress) to 2 (done). Meeting state 1 means that the
    // recursion came back to a struct whose members are still being read, directly or through
    // other structs and arrays.
    void resolve_struct(std::uint32_t index) {
        if (struct_state_[index] == 2) return;
        const StructDecl& decl = m_.structs[index];
        if (struct_state_[index] == 1)
            fail(decl.name, "the struct " + quoted(text(decl.name)) + " contains itself");
        Depth depth(declaration_depth_, decl.name);
        // Must be set before the members are resolved; without it a struct that contains itself
        // would recurse until the depth limit stops it with a less helpful message.
        struct_state_[index] = 1;
        StructType& info = out_.types.struct_at(index);
        info.name = std::string(text(decl.name));
        auto& members = member_maps_[index];
        for (std::uint32_t i = 0; i < decl.members.size(); ++i) {
            const StructMember& member = decl.members[i];
            const Type type = resolve_type(member.type);
            // Textures and samplers are what this turns away: they are handles and have no place
            // in a struct.
            if (!type.is_scalar_or_vector() && type.kind != TypeKind::array &&
                type.kind != TypeKind::structure) {
                fail(m_.types[member.type].span, "a struct member cannot be " + name(type));
            }
            const auto [it, inserted] = members.emplace(text(member.name), i);
            if (!inserted) redefinition(member.name, decl.members[it->second].name);
            info.member_names.emplace_back(text(member.name));
            info.members.push_back(type);
            // An array counts as deep as its element, so the test looks through it. A struct A of
            // scalars has depth 1, B holding array<A, 4> has 2, and C holding B has 3. The inner
            // depth is final, because resolve_type has finished that struct.
            const Type inner = type.kind == TypeKind::array ? out_.types.array(type).element : type;
            if (inner.kind == TypeKind::structure) {
                struct_depth_[index] =
                    std::max(struct_depth_[index], struct_depth_[inner.index] + 1);
            }
        }
        // Layouts and zero values recurse through nested structs.
        if (struct_depth_[index] > kMaxNesting) {
            fail(decl.name, "structs nest deeper than " + std::to_string(kMaxNesting) + " levels");
        }
        // Comes after the member loop because the layout is computed from the member list, and
        // before the state becomes 2 so that a finished struct is known to fit the size limit.
        check_size(Type::of_struct(index), decl.name);
        struct_state_[index] = 2;
    }

    // Accepts two groups: var<uniform> with a type that can be shared with the host, and a var
    // without that address space whose type is a texture or a sampler. Other combinations are
    // errors.
    void resolve_global(std::uint32_t index) {
        const GlobalVar& var = m_.globals[index];
        const Type type = resolve_type(var.type);
        const Span type_span = m_.types[var.type].span;
        out_.global_types[index] = type;
        if (var.space == AddressSpace::uniform) {
            if (type.kind == TypeKind::texture_2d || type.kind == TypeKind::sampler) {
                fail(type_span, "a texture or sampler is declared without an address space");
            }
            if (!out_.types.host_shareable(type)) {
                fail(type_span, "a uniform buffer cannot hold " + name(type) +
                                    " (bool values cannot be shared with the host)");
            }
        } else if (type.kind != TypeKind::texture_2d && type.kind != TypeKind::sampler) {
            fail(type_span,
                 "a module-scope var must be a uniform buffer (var<uniform>), a texture "
                 "or a sampler");
        }
    }

    // The value of a module constant, checked on first use.
    const ConstValue& resolve_const(std::uint32_t index) {
        const ConstDecl& decl = m_.consts[index];
        // State 1 means that the initializer is being evaluated right now, so the constant was
        // reached from its own value. With A = B + 1 and B = A, resolving A asks for B, which asks
        // for A again and ends here.
        if (const_state_[index] == 1)
            fail(decl.name, "the constant " + quoted(text(decl.name)) + " refers to itself");
        if (const_state_[index] == 0) {
            Depth depth(declaration_depth_, decl.name);
            const_state_[index] = 1;
            // A module constant sees only module names, also when first used inside a function.
            FunctionContext* saved = fn_;
            // A null fn_ marks a constant context. Calls to user functions and texture reads are
            // refused in it, and a uniform named in the initializer is not credited to the
            // function that happened to use the constant first.
            fn_ = nullptr;
            std::vector<ScopeEntry> saved_entries;
            // The local scopes are set aside as one unit. entries_, top_ and scope_marks_ refer to
            // each other by index, so moving away just one of them would leave the others pointing
            // at the wrong entries.
            std::swap(saved_entries, entries_);
            auto saved_top = std::move(top_);
            top_.clear();
            auto saved_marks = std::move(scope_marks_);
            scope_marks_.clear();
            // May recurse into resolve_const for other constants. Each level keeps its saved
            // scopes in its own locals, so the nesting unwinds in order.
            const_values_[index] = constant_initializer(decl.value, decl.type, decl.name);
            entries_ = std::move(saved_entries);
            top_ = std::move(saved_top);
            scope_marks_ = std::move(saved_marks);
            fn_ = saved;
            const_state_[index] = 2;
        }
        // Holds a value whenever control gets here, since a failed initializer leaves by
        // exception. const_values_ is sized once in run, so the reference stays valid while
        // further constants are resolved.
        return *const_values_[index];
    }

    // Shared by module and function constants. With a declared type the value is converted to it;
    // without one an abstract value stays abstract, so const N = 4 can later serve as i32, u32 or
    // f32, each use converting its own copy.
    ConstValue constant_initializer(ExprId value, TypeSyntaxId type_id, Span name_span) {
        check_expr(value);
        if (type_id != kNoId) {
            const Type type = resolve_type(type_id);
            if (!type.is_scalar_or_vector()) {
                fail(m_.types[type_id].span,
                     "constants of type " + name(type) + " are not supported");
            }
            expect_type(value, type, "the value of " + quoted(text(name_span)));
        }
        const ExprInfo& info = out_.exprs[value];
        // The type alone does not show whether an expression is constant. A uniform buffer member,
        // for example, checks without error but has no value, and is refused here.
        if (!info.value) {
            fail(m_.exprs[value].span, "the value of the constant " + quoted(text(name_span)) +
                                           " is not a constant expression");
        }
        return *info.value;
    }

    // Resolves a type for something that holds a value and refuses the two handle types. Handles
    // can be named directly in a texture call, so they need not be passed around. what is the
    // start of the error message.
    Type value_type(TypeSyntaxId id, std::string_view what) {
        const Type type = resolve_type(id);
        if (type.kind == TypeKind::texture_2d || type.kind == TypeKind::sampler) {
            fail(m_.types[id].span,
                 std::string(what) + " of type " + name(type) + " is not supported");
        }
        return type;
    }

    // Runs for the whole module before any body is checked. return_type keeps its default when
    // nothing is declared, which the rest of the checker recognises through is_none.
    void resolve_signature(std::uint32_t index) {
        const Function& fn = m_.functions[index];
        FunctionInfo& info = out_.functions[index];
        for (const Param& param : fn.params)
            info.param_types.push_back(value_type(param.type, "a parameter"));
        if (fn.return_type != kNoId) info.return_type = value_type(fn.return_type, "a result");
    }

    // ---- abstract values meeting types

    bool convertible(const ExprInfo& info, const Type& target) const {
        // Equal types pass without conversion. Otherwise the source must be abstract and have the
        // same shape, so the literal 1 fits f32 but not vec2<f32>, and a concrete i32 does not
        // become f32 by itself.
        if (info.type == target) return true;
        return info.type.is_abstract() && target.is_scalar_or_vector() &&
               info.type.kind == target.kind && info.type.width == target.width &&
               converts_automatically(info.type.scalar, target.scalar);
    }

    // Gives an expression its final type and converts its value to match. Callers must have
    // established that the conversion is allowed. Subexpressions keep their abstract types, which
    // does no harm because a constant expression is written folded, from this node's value.
    void materialize(ExprId id, const Type& target) {
        ExprInfo& info = out_.exprs[id];
        if (info.type == target) return;
        // Rests on the rule that abstract types come from literals and from operations on them,
        // which fold. Code that gives an expression an abstract type without setting a value
        // breaks that rule and ends up here.
        if (!info.value)
            fail(m_.exprs[id].span, "internal error: an abstract value is not constant");
        // The kind of conversion is allowed by now, but the number itself may still not fit the
        // target; the error then points at the expression. The constructors pass true as the last
        // argument, implicit conversions false.
        const ConstResult converted = convert(*info.value, target.scalar, false);
        if (!converted.value) fail(m_.exprs[id].span, converted.error);
        info.value = converted.value;
        info.type = target;
    }

    // Picks the default concrete type where the context offers none, for instance let x = 1. It
    // does nothing to a type that is already concrete, so it can be called without a test.
    void concretize(ExprId id) {
        const Type type = out_.exprs[id].type;
        if (type.is_abstract()) materialize(id, type.with_scalar(concrete_default(type.scalar)));
    }

    // Combines the test and the conversion for places that know which type they need. The
    // expression must have been checked before, because its type is read from exprs. what names
    // the place in the error message.
    void expect_type(ExprId id, const Type& target, const std::string& what) {
        const ExprInfo& info = out_.exprs[id];
        if (!convertible(info, target)) {
            fail(m_.exprs[id].span,
                 what + " must be " + name(target) + ", found " + name(info.type));
        }
        materialize(id, target);
    }

    // Separates calls to functions without a result from ordinary expressions. Wherever a value is
    // needed this comes before the type is used, so the user reads that the call returns nothing
    // instead of a message about a nameless type.
    void expect_value(ExprId id) {
        if (out_.exprs[id].type.is_none()) {
            fail(m_.exprs[id].span, "this call returns no value");
        }
    }

    // ---- expressions

    ExprInfo& check_expr(ExprId id) {
        const Expr& expr = m_.exprs[id];
        // Fills the entry of this expression and, through the methods called below, of its
        // subexpressions. The returned reference is the table entry itself, so a later materialize
        // on the same id changes what the caller sees through it.
        ExprInfo& info = out_.exprs[id];
        switch (expr.kind) {
            case ExprKind::bool_literal:
                info.type = Type::of_scalar(ScalarKind::boolean);
                info.value = make_bool(expr.bool_value);
                break;
            case ExprKind::int_literal: {
                const ScalarKind kind = expr.suffix == LiteralSuffix::i ? ScalarKind::i32
                                        : expr.suffix == LiteralSuffix::u
                                            ? ScalarKind::u32
                                            : ScalarKind::abstract_int;
                // Without a suffix the literal stays abstract and takes the type of its
                // surroundings later: in 1 + x it becomes whatever x is, if that is numeric. 1u
                // and 1i are fixed at once.
                info.type = Type::of_scalar(kind);
                info.value = make_int(kind, static_cast<std::int64_t>(expr.int_value));
                break;
            }
            case ExprKind::float_literal: {
                const ScalarKind kind =
                    expr.suffix == LiteralSuffix::f ? ScalarKind::f32 : ScalarKind::abstract_float;
                info.type = Type::of_scalar(kind);
                info.value = make_float(kind, expr.float_value);
                break;
            }
            case ExprKind::identifier:
                check_identifier(id);
                break;
            case ExprKind::unary:
                check_unary(id);
                break;
            case ExprKind::binary: {
                check_expr(expr.lhs);
                expect_value(expr.lhs);
                check_expr(expr.rhs);
                expect_value(expr.rhs);
                // Must run before the values are read below, because it converts both operands to
                // a common element type. In 1 + 2.5 the 1 becomes 1.0 here, and the evaluation
                // then adds two abstract floats to get 3.5.
                info.type = binary_type(expr.binary_op, expr.lhs, expr.rhs, expr.span);
                const ExprInfo& a = out_.exprs[expr.lhs];
                const ExprInfo& b = out_.exprs[expr.rhs];
                // Folds when both sides are constant. The expression's value otherwise stays
                // empty, which marks it as a run-time expression for whatever contains it.
                if (a.value && b.value)
                    info.value =
                        folded(evaluate_binary(expr.binary_op, *a.value, *b.value), expr.span);
                break;
            }
            case ExprKind::member:
                check_member(id);
                break;
            case ExprKind::index:
                check_index(id);
                break;
            case ExprKind::call:
                check_call(id);
                break;
        }
        return info;
    }

    // Turns the error text of a failed evaluation into a compile error at the given place, so the
    // evaluators need to know nothing about source positions.
    ConstValue folded(const ConstResult& result, Span span) const {
        if (!result.value) fail(span, result.error);
        return *result.value;
    }

    // Local names win over module names. The kind of the symbol is stored in expr_symbols_ for
    // check_reference, which later decides from it whether the name can be assigned to.
    void check_identifier(ExprId id) {
        const Expr& expr = m_.exprs[id];
        ExprInfo& info = out_.exprs[id];
        const std::string_view key = text(expr.name);
        if (const Symbol* symbol = find_local(key)) {
            info.type = symbol->type;
            expr_symbols_[id] = symbol->kind;
            // For a local constant the index is the id of its declaring statement, where
            // check_declaration has stored the value. Other local names have no value and make the
            // expression a run-time one.
            if (symbol->kind == SymbolKind::local_const)
                info.value = out_.stmt_values[symbol->index];
            return;
        }
        const Symbol* symbol = find_module(key);
        if (!symbol) {
            // Not declared anywhere: the predeclared names are tried so that a type or built-in
            // function used as a value gets a fitting message instead of unknown identifier.
            if (scalar_type_name(key) || vector_width_of(key) || vector_alias(key) ||
                is_unsupported_type(key) || key == "array" || key == "texture_2d" ||
                key == "sampler") {
                fail(expr.name, quoted(key) + " is a type, not a value");
            }
            if (find_builtin(key) || is_unsupported_builtin(key)) {
                fail(expr.name, quoted(key) + " is a built-in function; call it with arguments");
            }
            fail(expr.name, "unknown identifier " + quoted(key));
        }
        switch (symbol->kind) {
            case SymbolKind::module_const: {
                // Evaluates the constant if this is its first use. The value is then copied into
                // the expression, so converting this use to a concrete type leaves the constant
                // itself unchanged for others.
                const ConstValue& value = resolve_const(symbol->index);
                info.type = value.type;
                info.value = value;
                expr_symbols_[id] = SymbolKind::module_const;
                return;
            }
            case SymbolKind::uniform: {
                const Type type = out_.global_types[symbol->index];
                // Handles cannot be read as values. handle_argument looks them up by itself and
                // does not send them through check_expr, so a handle that does arrive here stands
                // in the wrong place.
                if (type.kind == TypeKind::texture_2d || type.kind == TypeKind::sampler) {
                    fail(expr.name,
                         "the " +
                             std::string(type.kind == TypeKind::sampler ? "sampler" : "texture") +
                             " " + quoted(key) + " can only be an argument of textureSample");
                }
                info.type = type;
                expr_symbols_[id] = SymbolKind::uniform;
                // Records the use for the function being checked; repeats are removed at the end
                // of check_body. There is no current function while module-level declarations are
                // resolved, hence the test.
                if (fn_) fn_->info->uniforms.push_back(symbol->index);
                return;
            }
            case SymbolKind::function:
                fail(expr.name, quoted(key) + " is a function; call it with arguments");
            default:
                fail(expr.name, quoted(key) + " is a type, not a value");
        }
    }

    void check_unary(ExprId id) {
        const Expr& expr = m_.exprs[id];
        ExprInfo& info = out_.exprs[id];
        const ExprInfo& operand = check_expr(expr.lhs);
        expect_value(expr.lhs);
        const Type type = operand.type;
        if (expr.unary_op == UnaryOp::negate) {
            // Negation accepts signed and floating numbers, abstract ones included, as scalars or
            // vectors. u32 is excluded, so -1u is an error, while -1 is an abstract integer that
            // can still become i32 or f32.
            if (!type.is_scalar_or_vector() || !is_numeric(type.scalar) ||
                type.scalar == ScalarKind::u32) {
                fail(expr.span, "the operator '-' cannot be applied to " + name(type));
            }
        } else if (!type.is_scalar_or_vector() || type.scalar != ScalarKind::boolean) {
            fail(expr.span, "the operator '!' cannot be applied to " + name(type));
        }
        info.type = type;
        // The type of the operand carries over unchanged, so -1 stays abstract and folds to a
        // value that converts later like a literal would.
        if (operand.value)
            info.value = folded(evaluate_unary(expr.unary_op, *operand.value), expr.span);
    }

    // Finds the kind both operands can have: an abstract integer and an f32 give f32 in either
    // order. The conversion must exist in one direction, and the side that can be converted gives
    // way. Two different concrete kinds such as i32 and f32 have none, and the result is empty.
    static std::optional<ScalarKind> unify(ScalarKind a, ScalarKind b) {
        if (a == b) return a;
        if (converts_automatically(a, b)) return b;
        if (converts_automatically(b, a)) return a;
        return std::nullopt;
    }

    // The result type of `lhs op rhs`; abstract operands are made concrete where the other is.
    Type binary_type(BinaryOp op, ExprId lhs_id, ExprId rhs_id, Span span) {
        const Type lhs = out_.exprs[lhs_id].type;
        const Type rhs = out_.exprs[rhs_id].type;
        const auto refuse = [&]() {
            fail(span, "the operator " + quoted(operator_text(op)) + " cannot be applied to " +
                           name(lhs) + " and " + name(rhs));
        };
        if (!lhs.is_scalar_or_vector() || !rhs.is_scalar_or_vector()) refuse();
        // Works on element kinds alone; widths are compared separately below. refuse does not
        // return, so element holds a value in the code after it.
        const std::optional<ScalarKind> element = unify(lhs.scalar, rhs.scalar);
        if (!element) refuse();
        const bool mixed = lhs.width != rhs.width;
        // Different widths are acceptable if one side is a scalar, as in v * 2.0. vec2 with vec3
        // is refused here for every operator; the cases below then decide where a scalar beside a
        // vector is allowed.
        if (mixed && (lhs.is_vector() && rhs.is_vector())) refuse();
        const std::uint8_t width = std::max(lhs.width, rhs.width);
        switch (op) {
            case BinaryOp::add:
            case BinaryOp::subtract:
            case BinaryOp::multiply:
            case BinaryOp::divide:
            case BinaryOp::remainder:
                if (!is_numeric(*element)) refuse();
                break;
            case BinaryOp::bit_and:
                if (!is_integer(*element) || mixed) refuse();
                break;
            case BinaryOp::logical_and:
            case BinaryOp::logical_or:
                // The logical operators take scalar bool on both sides, so a vector of bool is
                // refused even when both widths agree.
                if (*element != ScalarKind::boolean || width != 1) refuse();
                break;
            case BinaryOp::equal:
            case BinaryOp::not_equal:
                if (mixed) refuse();
                break;
            default:
                // The ordering comparisons reach this default. They need equal widths and exclude
                // bool, which can be tested for equality but has no order.
                if (mixed || *element == ScalarKind::boolean) refuse();
                break;
        }
        // The operands keep their own widths and change just the element kind, so in v * 2 with v
        // of type vec3<f32> the 2 becomes a scalar f32, not a vector.
        materialize(lhs_id, lhs.with_scalar(*element));
        materialize(rhs_id, rhs.with_scalar(*element));
        // A comparison gives one bool per component: two vec3<f32> compared with < yield
        // vec3<bool>. Width 1 stands for a scalar.
        return Type::of_shape(is_comparison(op) ? ScalarKind::boolean : *element, width);
    }

    // Handles two things that look alike in the source: a struct member and a vector swizzle. They
    // are told apart by the type of the base, and later code can tell them apart by info.member,
    // which is set for struct members and stays kNoId for swizzles.
    void check_member(ExprId id) {
        const Expr& expr = m_.exprs[id];
        ExprInfo& info = out_.exprs[id];
        const ExprInfo& base = check_expr(expr.lhs);
        expect_value(expr.lhs);
        const std::string_view member = text(expr.name);
        if (base.type.kind == TypeKind::structure) {
            const auto& members = member_maps_[base.type.index];
            const auto it = members.find(member);
            if (it == members.end()) {
                fail(expr.name,
                     "the struct " + quoted(name(base.type)) + " has no member " + quoted(member));
            }
            info.member = it->second;
            info.type = out_.types.structure(base.type).members[it->second];
            return;
        }
        if (!base.type.is_vector()) {
            fail(expr.name, name(base.type) + " has no member " + quoted(member));
        }
        info.type = swizzle_type(expr.name, base.type);
        // A swizzle of a constant folds by copying the chosen components: (5, 6, 7).zx gives (7,
        // 5). Both arrays are copied so that the element type does not matter. The letters were
        // validated by swizzle_type, so from is a valid component.
        if (base.value) {
            ConstValue value;
            value.type = info.type;
            for (std::size_t c = 0; c < member.size(); ++c) {
                const int from = swizzle_index(member[c]);
                value.f[c] = base.value->f[from];
                value.i[c] = base.value->i[from];
            }
            info.value = value;
        }
    }

    // Maps both letter sets to component numbers; -1 stands for a letter from neither set. Mixing
    // of the sets is not noticed here but in swizzle_type.
    static int swizzle_index(char letter) {
        switch (letter) {
            case 'x':
            case 'r':
                return 0;
            case 'y':
            case 'g':
                return 1;
            case 'z':
            case 'b':
                return 2;
            case 'w':
            case 'a':
                return 3;
            default:
                return -1;
        }
    }

    // Validates the letters and derives the type from their count: one letter gives the element
    // type, two to four a vector. Letters may repeat, so v.xx is fine for reading.
    Type swizzle_type(Span span, const Type& vector) const {
        const std::string_view letters = text(span);
        if (letters.size() > 4)
            fail(span, "the swizzle " + quoted(letters) + " has more than 4 components");
        const bool xyzw = letters.find_first_of("xyzw") != std::string_view::npos;
        const bool rgba = letters.find_first_of("rgba") != std::string_view::npos;
        // Must come before the width test below: -1 is less than any width, so an unknown letter
        // would pass that test unnoticed.
        for (const char letter : letters) {
            if (swizzle_index(letter) < 0) {
                fail(span, name(vector) + " has no member " + quoted(letters) +
                               " (a swizzle uses the letters xyzw or rgba)");
            }
        }
        if (xyzw && rgba)
            fail(span, "the swizzle " + quoted(letters) + " mixes the letters xyzw and rgba");
        // With a vec2 the letter z has index 2, which is not below the width of 2, and is refused.
        // x and y, with 0 and 1, pass.
        for (const char letter : letters) {
            if (swizzle_index(letter) >= vector.width) {
                fail(span, "the swizzle " + quoted(letters) + " reads component " +
                               quoted(std::string(1, letter)) + ", which " + name(vector) +
                               " does not have");
            }
        }
        return Type::of_shape(vector.scalar, static_cast<std::uint8_t>(letters.size()));
    }

    // Indexing works on vectors and arrays. It folds when both the base and the index are
    // constant; a constant index is range checked in either case, even if the base is known at run
    // time alone.
    void check_index(ExprId id) {
        const Expr& expr = m_.exprs[id];
        ExprInfo& info = out_.exprs[id];
        const ExprInfo& base = check_expr(expr.lhs);
        expect_value(expr.lhs);
        const ExprInfo& index = check_expr(expr.rhs);
        if (!index.type.is_scalar() || !is_integer(index.type.scalar)) {
            fail(m_.exprs[expr.rhs].span, "an index must be i32 or u32, found " + name(index.type));
        }
        std::uint32_t count = 0;
        if (base.type.is_vector()) {
            count = base.type.width;
            info.type = base.type.element();
        } else if (base.type.kind == TypeKind::array) {
            const ArrayType& array = out_.types.array(base.type);
            count = array.count;
            info.type = array.element;
        } else {
            fail(expr.span, "a value of type " + name(base.type) + " cannot be indexed");
        }
        if (index.value) {
            const std::int64_t at = index.value->i[0];
            // The comparison is made in 64 bits with the sign kept, so -1 is reported as out of
            // bounds instead of turning into a large unsigned index.
            if (at < 0 || at >= static_cast<std::int64_t>(count)) {
                fail(m_.exprs[expr.rhs].span, "the index " + std::to_string(at) +
                                                  " is out of bounds for " + name(base.type));
            }
            if (base.value) info.value = component(*base.value, static_cast<int>(at));
        } else if (base.type.is_abstract()) {
            // A constant vector read at a run-time index cannot stay abstract, since the shader
            // has to contain the whole vector. In vec3(1, 2, 3)[i] the base gets the default
            // concrete type, and the result type is taken again because the one set above was
            // abstract.
            concretize(expr.lhs);
            info.type = out_.exprs[expr.lhs].type.element();
        }
        // The index gets its final type whether or not the access was folded.
        concretize(expr.rhs);
    }

    // ---- calls

    void check_call(ExprId id) {
        const Expr& expr = m_.exprs[id];
        const TypeSyntax& callee = m_.types[expr.callee];
        const std::string_view callee_name = text(callee.name);
        // The callee is looked up from the nearest meaning outward, as in resolve_type. A local
        // variable named like a function hides it, and calling that name is an error rather than a
        // call to the outer function.
        if (find_local(callee_name))
            fail(callee.name, quoted(callee_name) + " is a value, not a function");
        if (const Symbol* symbol = find_module(callee_name)) {
            if (symbol->kind == SymbolKind::function) {
                if (callee.has_template)
                    fail(callee.span, "a function takes no template parameters");
                return check_user_call(id, symbol->index);
            }
            if (symbol->kind == SymbolKind::structure) {
                return check_struct_constructor(id, resolve_type(expr.callee));
            }
            fail(callee.name, quoted(callee_name) + " is not a function");
        }
        if (scalar_type_name(callee_name))
            return check_scalar_constructor(id, resolve_type(expr.callee));
        if (const std::uint8_t width = vector_width_of(callee_name)) {
            std::optional<ScalarKind> element;
            // vec3<f32>(...) fixes the element type, which resolve_type extracts and validates.
            // For plain vec3(...) it stays empty, and check_vector_constructor derives it from the
            // arguments.
            if (callee.has_template) element = resolve_type(expr.callee).scalar;
            return check_vector_constructor(id, width, element);
        }
        if (const VectorAlias* alias = vector_alias(callee_name)) {
            if (callee.has_template)
                fail(callee.span, quoted(callee_name) + " takes no template parameters");
            return check_vector_constructor(id, alias->width, alias->scalar);
        }
        if (const Builtin* builtin = find_builtin(callee_name)) {
            if (callee.has_template)
                fail(callee.span, "a built-in function takes no template parameters");
            return check_builtin_call(id, *builtin);
        }
        if (is_unsupported_builtin(callee_name)) {
            fail(callee.name, "the built-in function " + quoted(callee_name) + " is not supported");
        }
        if (callee_name == "array" || is_unsupported_type(callee_name)) {
            fail(callee.name, "constructing " + quoted(callee_name) + " values is not supported");
        }
        fail(callee.name, "unknown function " + quoted(callee_name));
    }

    // Checks the arguments from left to right and returns their ids. It accepts calls without a
    // result, so callers that need a value follow up with expect_value.
    std::vector<ExprId> check_args(const Expr& expr) {
        std::vector<ExprId> args;
        for (std::uint32_t i = 0; i < expr.arg_count; ++i) {
            const ExprId arg = m_.arg(expr, i);
            check_expr(arg);
            args.push_back(arg);
        }
        return args;
    }

    void check_arity(const Expr& expr, std::string_view what, std::size_t expected) const {
        if (expr.arg_count != expected) {
            fail(expr.span, std::string(what) + " takes " + std::to_string(expected) +
                                (expected == 1 ? " argument" : " arguments") + ", found " +
                                std::to_string(expr.arg_count));
        }
    }

    // Checks a call to a function of the module against its signature, which resolve_signature
    // filled in for each function before the first body. The callee's body need not have been
    // checked yet.
    void check_user_call(ExprId id, std::uint32_t function) {
        const Expr& expr = m_.exprs[id];
        ExprInfo& info = out_.exprs[id];
        const Function& fn = m_.functions[function];
        const std::string fn_name = quoted(text(fn.name));
        if (fn.stage != Stage::none)
            fail(expr.span, "the entry point " + fn_name + " cannot be called");
        // Must precede the use of the callee's signature. While structs, globals and constants are
        // resolved there is no current function and signatures may not have been filled in.
        if (!fn_) fail(expr.span, "a function call is not a constant expression");
        const FunctionInfo& callee = out_.functions[function];
        check_arity(expr, "the function " + fn_name, callee.param_types.size());
        const std::vector<ExprId> args = check_args(expr);
        for (std::size_t i = 0; i < args.size(); ++i) {
            expect_value(args[i]);
            expect_type(args[i], callee.param_types[i],
                        "argument " + std::to_string(i + 1) + " of " + fn_name);
        }
        info.call = CallKind::user_function;
        info.function = function;
        info.type = callee.return_type;
        // The call is recorded twice: callees is reduced to distinct functions at the end of the
        // body, while call_sites_ keeps each call with its place for the checks that follow this
        // class.
        fn_->info->callees.push_back(function);
        call_sites_.push_back(CallSite{fn_->index, function, expr.span});
    }

    void check_struct_constructor(ExprId id, const Type& type) {
        const Expr& expr = m_.exprs[id];
        ExprInfo& info = out_.exprs[id];
        const StructType& structure = out_.types.structure(type);
        const std::vector<ExprId> args = check_args(expr);
        // S() without arguments is the zero value and skips the count. With arguments, one is
        // needed for each member, in the order of declaration. The result gets no constant value,
        // so a struct cannot initialize a constant.
        if (!args.empty()) check_arity(expr, quoted(structure.name), structure.members.size());
        for (std::size_t i = 0; i < args.size(); ++i) {
            expect_value(args[i]);
            expect_type(args[i], structure.members[i],
                        "the member " + quoted(structure.member_names[i]));
        }
        info.call = CallKind::struct_constructor;
        info.type = type;
    }

    // Covers f32(x), i32(x), u32(x) and bool(x). Unlike an implicit conversion, this one is asked
    // for in the source, so it may go between concrete kinds. A run-time argument is accepted if
    // it is a scalar, and its conversion is left to the shader.
    void check_scalar_constructor(ExprId id, const Type& type) {
        const Expr& expr = m_.exprs[id];
        ExprInfo& info = out_.exprs[id];
        info.call = CallKind::scalar_constructor;
        info.type = type;
        const std::vector<ExprId> args = check_args(expr);
        if (args.empty()) {
            info.value = zero_value(type);
            return;
        }
        check_arity(expr, quoted(name(type)), 1);
        expect_value(args[0]);
        const ExprInfo& arg = out_.exprs[args[0]];
        if (!arg.type.is_scalar()) {
            fail(m_.exprs[args[0]].span, "cannot convert " + name(arg.type) + " to " + name(type));
        }
        if (arg.value) {
            info.value = folded(convert(*arg.value, type.scalar, true), expr.span);
        }
    }

    // Distinguishes four forms: no arguments (zero value), one vector of the same width
    // (conversion), one scalar (copied to each component), and a list of scalars and vectors whose
    // widths add up to the wanted width. element is empty when the source names no element type.
    void check_vector_constructor(ExprId id, std::uint8_t width,
                                  std::optional<ScalarKind> element) {
        const Expr& expr = m_.exprs[id];
        ExprInfo& info = out_.exprs[id];
        info.call = CallKind::vector_constructor;
        const std::vector<ExprId> args = check_args(expr);
        const std::string what = "vec" + std::to_string(width);
        if (args.empty()) {
            if (!element)
                fail(expr.span, what + "() needs an element type, as in " + what + "<f32>()");
            info.type = Type::of_vector(*element, width);
            info.value = zero_value(info.type);
            return;
        }
        for (const ExprId arg : args) {
            expect_value(arg);
            const Type type = out_.exprs[arg].type;
            if (!type.is_scalar_or_vector()) {
                fail(m_.exprs[arg].span, what + " cannot be built from " + name(type));
            }
        }
        const Type first = out_.exprs[args[0]].type;
        // One vector of the same size: a conversion of each component.
        if (args.size() == 1 && first.is_vector() && first.width == width) {
            // Without a named element type this is a copy, and the kind stays as it is, even if
            // abstract. With one it is an explicit conversion, so vec2<i32>(v) accepts a
            // vec2<f32>.
            const ScalarKind to = element.value_or(first.scalar);
            info.type = Type::of_vector(to, width);
            if (out_.exprs[args[0]].value) {
                info.value = folded(convert(*out_.exprs[args[0]].value, to, true), expr.span);
            }
            return;
        }
        // Adds up the widths and narrows the element kind over the arguments: in vec3(1, 2.5, x)
        // with x of type f32 it goes from abstract integer to abstract float to f32. If the source
        // names the element type, each argument must convert to that type automatically instead.
        std::uint32_t components = 0;
        std::optional<ScalarKind> kind = element;
        for (const ExprId arg : args) {
            const Type type = out_.exprs[arg].type;
            components += type.width;
            if (!kind) {
                kind = type.scalar;
            } else {
                const std::optional<ScalarKind> common =
                    element
                        ? (converts_automatically(type.scalar, *element) ? element : std::nullopt)
                        : unify(*kind, type.scalar);
                if (!common) {
                    fail(m_.exprs[arg].span,
                         "the components of " + what + " must have one type; found " + name(type));
                }
                kind = common;
            }
        }
        const bool splat_scalar = args.size() == 1 && first.is_scalar();
        // vec4(v.xy, 0.0, 1.0) has 2 + 1 + 1 = 4 components and passes. The single scalar is
        // exempt, since it has just one component but fills the whole vector.
        if (!splat_scalar && components != width) {
            fail(expr.span, what + " needs " + std::to_string(width) + " components, found " +
                                std::to_string(components));
        }
        bool constant = true;
        for (const ExprId arg : args) {
            const Type type = out_.exprs[arg].type;
            // The final kind is known after the loop above, so the conversion needs a second pass:
            // the first argument may have been seen while the kind was still abstract.
            materialize(arg, type.with_scalar(*kind));
            constant = constant && out_.exprs[arg].value.has_value();
        }
        info.type = Type::of_vector(*kind, width);
        if (constant) {
            ConstValue value;
            value.type = info.type;
            int at = 0;
            for (const ExprId arg : args) {
                const ConstValue& part = *out_.exprs[arg].value;
                // at runs on across the arguments and cannot pass the end of the vector, because
                // the widths were compared with width above.
                for (int c = 0; c < part.type.width; ++c, ++at) {
                    value.f[at] = part.f[c];
                    value.i[at] = part.i[c];
                }
            }
            // For a single scalar the loop has filled component 0 alone, so the value is replaced
            // by one with the scalar in each component.
            if (splat_scalar) value = splat(*out_.exprs[args[0]].value, width);
            info.value = value;
        }
    }

    static bool element_allowed(std::uint8_t set, ScalarKind kind) {
        switch (kind) {
            case ScalarKind::f32:
            case ScalarKind::abstract_float:
                return (set & floats) != 0;
            case ScalarKind::i32:
                return (set & signed_ints) != 0;
            case ScalarKind::u32:
                return (set & unsigned_ints) != 0;
            // An abstract integer also counts as acceptable where floats alone are allowed, so
            // sqrt(4) finds an overload. check_builtin_call then turns the type into an abstract
            // float.
            case ScalarKind::abstract_int:
                return (set & (signed_ints | floats)) != 0;
            case ScalarKind::boolean:
                return (set & booleans) != 0;
        }
        return false;
    }

    [[noreturn]] void no_overload(const Expr& expr, const Builtin& builtin,
                                  const std::vector<ExprId>& args) const {
        std::string types;
        for (const ExprId arg : args) {
            if (!types.empty()) types += ", ";
            types += name(out_.exprs[arg].type);
        }
        fail(expr.span, "no overload of " + quoted(builtin.name) + " takes (" + types + ")");
    }

    // One type T for all the given arguments, from the concrete ones if there are any.
    std::optional<Type> common_type(const std::vector<ExprId>& args) const {
        // The first concrete argument sets the type and a different concrete one ends the search.
        // In max(x, 1) with x of type f32 the result is f32, and the 1 is converted by the caller.
        std::optional<Type> concrete;
        for (const ExprId arg : args) {
            const Type type = out_.exprs[arg].type;
            if (!type.is_abstract()) {
                if (concrete && *concrete != type) return std::nullopt;
                concrete = type;
            }
        }
        if (concrete) {
            for (const ExprId arg : args) {
                if (!convertible(out_.exprs[arg], *concrete)) return std::nullopt;
            }
            return concrete;
        }
        // With abstract arguments alone the shapes must agree and the kinds are unified step by
        // step: min(1, 2.5) gives an abstract float. The result may stay abstract. args must not
        // be empty here.
        Type result = out_.exprs[args[0]].type;
        for (const ExprId arg : args) {
            const Type type = out_.exprs[arg].type;
            if (type.kind != result.kind || type.width != result.width) return std::nullopt;
            const std::optional<ScalarKind> kind = unify(result.scalar, type.scalar);
            if (!kind) return std::nullopt;
            result = result.with_scalar(*kind);
        }
        return result;
    }

    // Finds the one type T shared by the arguments, converts them to it, derives the result type
    // from the shape and folds the call if possible. The texture functions leave early, because
    // their first arguments are handles that check_args would reject.
    void check_builtin_call(ExprId id, const Builtin& builtin) {
        const Expr& expr = m_.exprs[id];
        ExprInfo& info = out_.exprs[id];
        info.call = CallKind::builtin;
        info.builtin = &builtin;
        const std::string what = "the built-in function " + quoted(builtin.name);
        check_arity(expr, what, argument_count(builtin.shape));
        if (builtin.shape == BuiltinShape::texture_sample) return check_texture_sample(id);
        if (builtin.shape == BuiltinShape::texture_load) return check_texture_load(id);
        const std::vector<ExprId> args = check_args(expr);
        for (const ExprId arg : args) expect_value(arg);

        // The arguments that share the type T, and the others.
        std::vector<ExprId> same(args);
        std::optional<ExprId> last;
        // The last argument is set apart when it need not have type T: the condition of select,
        // and the blend factor of mix when it is a scalar beside vectors. mix(v, w, u) with three
        // vectors goes through the common type like clamp does.
        const bool split_last =
            builtin.shape == BuiltinShape::select ||
            (builtin.shape == BuiltinShape::mix && out_.exprs[args[2]].type.is_scalar() &&
             out_.exprs[args[0]].type.is_vector());
        if (split_last) {
            last = same.back();
            same.pop_back();
        }
        std::optional<Type> type = common_type(same);
        if (!type || !type->is_scalar_or_vector()) no_overload(expr, builtin, args);
        if (!element_allowed(builtin.elements, type->scalar)) no_overload(expr, builtin, args);
        // The built-in takes floats and the arguments are integer literals, as in sin(1). The type
        // is raised to abstract float so that the evaluator finds its input in f rather than in i.
        if (type->scalar == ScalarKind::abstract_int && !(builtin.elements & signed_ints)) {
            *type = type->with_scalar(ScalarKind::abstract_float);
        }
        const bool needs_vector =
            builtin.shape == BuiltinShape::vector_1 || builtin.shape == BuiltinShape::dot;
        if (needs_vector && !type->is_vector()) no_overload(expr, builtin, args);

        bool constant = true;
        for (const ExprId arg : same) {
            materialize(arg, *type);
            constant = constant && out_.exprs[arg].value.has_value();
        }
        if (last) {
            const ExprInfo& extra = out_.exprs[*last];
            // For mix the separate factor has the element type of T. For select it is replaced by
            // bool, with the width of T if the condition is a vector and 1 if it is a scalar.
            // Going through convertible then also catches a condition vector of the wrong width.
            Type wanted = type->element();
            if (builtin.shape == BuiltinShape::select) {
                wanted =
                    Type::of_shape(ScalarKind::boolean, extra.type.is_vector() ? type->width : 1);
                if (extra.type.is_vector() && !type->is_vector()) no_overload(expr, builtin, args);
            }
            if (!convertible(extra, wanted)) no_overload(expr, builtin, args);
            materialize(*last, wanted);
            constant = constant && out_.exprs[*last].value.has_value();
        }

        // length and dot reduce a vector to its element; the other shapes that reach this point
        // return T.
        switch (builtin.shape) {
            case BuiltinShape::length:
            case BuiltinShape::dot:
                info.type = type->element();
                break;
            default:
                info.type = *type;
        }
        // The values are gathered from args and not from same, so the evaluator also gets the
        // separate last argument, in the order of the source.
        if (constant && builtin.evaluate) {
            std::vector<ConstValue> values;
            for (const ExprId arg : args) values.push_back(*out_.exprs[arg].value);
            info.value = folded(builtin.evaluate(values), expr.span);
            return;
        }
        // At run time every argument is concrete.
        for (const ExprId arg : args) concretize(arg);
        // The result type was taken from T before the arguments got their default types. In
        // select(1, 2, b) with a run-time b, T is an abstract integer, so the arguments and the
        // result must move to the same concrete type together.
        if (info.type.is_abstract())
            info.type = info.type.with_scalar(concrete_default(info.type.scalar));
    }

    // Resolves an argument that must name a texture or a sampler and returns its index in globals.
    // It does the lookup itself because check_identifier refuses handles as values. A local
    // variable of the same name hides the handle and leads to the error below.
    std::uint32_t handle_argument(ExprId arg, TypeKind kind, std::string_view what,
                                  std::string_view function = "textureSample") {
        const Expr& expr = m_.exprs[arg];
        const bool named = expr.kind == ExprKind::identifier;
        const bool local = named && find_local(text(expr.name));
        const Symbol* symbol = named && !local ? find_module(text(expr.name)) : nullptr;
        if (named && !local && !symbol)
            fail(expr.name, "unknown identifier " + quoted(text(expr.name)));
        if (!symbol || symbol->kind != SymbolKind::uniform ||
            out_.global_types[symbol->index].kind != kind) {
            fail(expr.span,
                 "the " + std::string(what) + " argument of '" + std::string(function) +
                     "' must name a module-scope " +
                     std::string(kind == TypeKind::sampler ? "sampler" : "texture_2d<f32>"));
        }
        // check_expr did not run for this argument, so its type is entered by hand; otherwise the
        // table would have a gap for it.
        out_.exprs[arg].type = out_.global_types[symbol->index];
        return symbol->index;
    }

    void check_texture_sample(ExprId id) {
        const Expr& expr = m_.exprs[id];
        ExprInfo& info = out_.exprs[id];
        const std::uint32_t texture =
            handle_argument(m_.arg(expr, 0), TypeKind::texture_2d, "first");
        const std::uint32_t sampler = handle_argument(m_.arg(expr, 1), TypeKind::sampler, "second");
        const ExprId coords = m_.arg(expr, 2);
        check_expr(coords);
        expect_value(coords);
        expect_type(coords, Type::of_vector(ScalarKind::f32, 2),
                    "the coordinates of 'textureSample'");
        // Tested before use_pair, which writes to the current function and relies on fn_ being
        // set.
        if (!fn_) fail(expr.span, "textureSample is not a constant expression");
        use_pair(info, texture, sampler);
        // Keeps the first place alone, which is the one worth showing when a function that needs
        // the fragment stage is used elsewhere. discard sets the same field.
        if (!fn_->info->fragment_only) fn_->info->fragment_only = expr.span;
    }

    // textureLoad(texture, coords, level): one texel, no sampler; allowed in both stages.
    void check_texture_load(ExprId id) {
        const Expr& expr = m_.exprs[id];
        ExprInfo& info = out_.exprs[id];
        const std::uint32_t texture =
            handle_argument(m_.arg(expr, 0), TypeKind::texture_2d, "first", "textureLoad");
        const ExprId coords = m_.arg(expr, 1);
        const ExprId level = m_.arg(expr, 2);
        for (const ExprId arg : {coords, level}) {
            check_expr(arg);
            expect_value(arg);
        }
        // i32 unless given as u32; abstract integers become i32.
        const auto integer_of = [&](ExprId arg) {
            return out_.exprs[arg].type.scalar == ScalarKind::u32 ? ScalarKind::u32
                                                                  : ScalarKind::i32;
        };
        // Since the wanted kind is derived from the argument, both i32 and u32 are accepted and
        // the coordinates and level may differ. A float argument is asked to be i32 and therefore
        // fails with a message that names that type.
        expect_type(coords, Type::of_vector(integer_of(coords), 2),
                    "the coordinates of 'textureLoad'");
        expect_type(level, Type::of_scalar(integer_of(level)), "the level of 'textureLoad'");
        if (!fn_) fail(expr.span, "textureLoad is not a constant expression");
        use_pair(info, texture, kNoId);
    }

    // The call reads `texture` through `sampler` (kNoId: the texture alone).
    void use_pair(ExprInfo& info, std::uint32_t texture, std::uint32_t sampler) {
        // The key packs both indexes into 64 bits: texture 3 with sampler 5 gives 3 * 2^32 + 5.
        // The candidate index is the current length of pairs, which is right if the pair is new
        // and ignored if it exists. A texture that is both sampled and loaded has two entries,
        // because kNoId takes the sampler's place for the load.
        const auto [it, inserted] =
            pair_index_.emplace((std::uint64_t{texture} << 32) | sampler,
                                static_cast<std::uint32_t>(out_.pairs.size()));
        if (inserted) out_.pairs.push_back(SampledPair{texture, sampler});
        const std::uint32_t pair = it->second;
        info.pair = pair;
        info.type = Type::of_vector(ScalarKind::f32, 4);
        fn_->info->pairs.push_back(pair);
    }

    // ---- statements

    struct FunctionContext {
        // State of the function whose body is being checked. It lives on the stack of check_body,
        // and fn_ points to it for just that long.
        std::uint32_t index = 0;
        FunctionInfo* info = nullptr;
        std::uint32_t loops = 0;
    };

    // Checks one body and completes its FunctionInfo. While the body is walked, the lists of
    // callees, uniforms and pairs collect an entry per use; they are sorted and freed of repeats
    // at the end.
    void check_body(std::uint32_t index) {
        const Function& fn = m_.functions[index];
        FunctionContext context{index, &out_.functions[index], 0};
        fn_ = &context;
        push_scope();
        for (std::uint32_t i = 0; i < fn.params.size(); ++i) {
            declare_local(fn.params[i].name, Symbol{SymbolKind::parameter, i, fn.params[i].name,
                                                    context.info->param_types[i]});
        }
        // The parameters and the top level of the body are one scope.
        const std::uint8_t behaviour = check_statements(m_.blocks[fn.body]);
        pop_scope();
        fn_ = nullptr;
        sort_unique(context.info->callees);
        sort_unique(context.info->uniforms);
        sort_unique(context.info->pairs);
        // The body can run off its end if next is still among its behaviours. if (c) { return 1; }
        // alone leaves next set and is refused in a function with a result; adding an else that
        // returns clears it.
        if (!context.info->return_type.is_none() && (behaviour & next)) {
            fail(fn.name, "the function " + quoted(text(fn.name)) +
                              " can reach its end without returning a value");
        }
    }

    std::uint8_t check_block(BlockId id) {
        push_scope();
        const std::uint8_t behaviour = check_statements(m_.blocks[id]);
        pop_scope();
        return behaviour;
    }

    // Checks the statements in order and combines what they can do. It opens no scope of its own,
    // which lets check_body put the parameters and the body into one.
    std::uint8_t check_statements(const Block& block) {
        std::uint8_t behaviour = next;
        for (const StmtId id : block.statements) {
            const std::uint8_t step = check_stmt(id);
            // A statement counts as long as the one before it can go on; it then replaces next
            // with its own behaviour. After return the bit is gone, so a later break is still
            // checked for errors but does not make the enclosing loop look as if it could end.
            if (behaviour & next) behaviour = static_cast<std::uint8_t>((behaviour & ~next) | step);
        }
        return behaviour;
    }

    std::uint8_t check_stmt(StmtId id) {
        const Stmt& stmt = m_.stmts[id];
        switch (stmt.kind) {
            case StmtKind::let_decl:
            case StmtKind::var_decl:
            case StmtKind::const_decl:
                check_declaration(id);
                return next;
            case StmtKind::assign: {
                // The target is checked first and must lead to a var. Its type is that of the part
                // being assigned, so for a.b[i] = x the value is compared with the element, not
                // with the whole variable.
                const Type target = check_reference(stmt.target);
                check_expr(stmt.value);
                expect_value(stmt.value);
                const ExprInfo& value = out_.exprs[stmt.value];
                if (!convertible(value, target)) {
                    fail(stmt.span, "cannot assign " + name(value.type) + " to " +
                                        quoted(text(m_.exprs[stmt.target].span)) + " of type " +
                                        name(target));
                }
                materialize(stmt.value, target);
                return next;
            }
            case StmtKind::compound_assign: {
                const Type target = check_reference(stmt.target);
                check_expr(stmt.value);
                expect_value(stmt.value);
                // Treats target op value as an ordinary expression and then requires its type to
                // match the target. v *= 2.0 passes for a vector, while x *= v for a scalar x
                // would give a vector and is refused.
                const Type result = binary_type(stmt.op, stmt.target, stmt.value, stmt.span);
                if (result != target) {
                    fail(stmt.span, "the result of " + quoted(text(stmt.span)) + " would be " +
                                        name(result) + ", but " +
                                        quoted(text(m_.exprs[stmt.target].span)) + " is " +
                                        name(target));
                }
                return next;
            }
            case StmtKind::call: {
                check_expr(stmt.value);
                const ExprInfo& info = out_.exprs[stmt.value];
                // A call statement is valid for user functions, with or without a result.
                // Constructors and built-in functions have no effect beyond their value, so
                // dropping it is an error.
                if (info.call != CallKind::user_function) {
                    fail(stmt.span, "the value of " + quoted(text(m_.exprs[stmt.value].span)) +
                                        " is not used");
                }
                return next;
            }
            case StmtKind::return_value: {
                const Type& wanted = fn_->info->return_type;
                if (stmt.value == kNoId) {
                    if (!wanted.is_none())
                        fail(stmt.span, "this function must return " + name(wanted));
                } else {
                    check_expr(stmt.value);
                    expect_value(stmt.value);
                    if (wanted.is_none()) fail(stmt.span, "this function returns no value");
                    expect_type(stmt.value, wanted, "the returned value");
                }
                return returns;
            }
            case StmtKind::if_else: {
                check_condition(stmt.value, "if");
                const std::uint8_t then = check_block(stmt.body);
                // A missing else branch counts as one that goes on. The behaviours of both
                // branches are joined, as either may run.
                const std::uint8_t otherwise =
                    stmt.else_body == kNoId ? std::uint8_t{next} : check_block(stmt.else_body);
                return then | otherwise;
            }
            case StmtKind::for_loop: {
                // This scope holds the loop variable, so it ends with the loop, while the body
                // gets an inner scope. The update is checked before the body and therefore cannot
                // see names declared inside it.
                push_scope();
                if (stmt.init != kNoId) check_stmt(stmt.init);
                if (stmt.value != kNoId) check_condition(stmt.value, "for");
                if (stmt.update != kNoId) check_stmt(stmt.update);
                ++fn_->loops;
                const std::uint8_t body = check_block(stmt.body);
                --fn_->loops;
                pop_scope();
                return loop_behaviour(body, stmt.value != kNoId);
            }
            case StmtKind::loop: {
                ++fn_->loops;
                const std::uint8_t body = check_block(stmt.body);
                --fn_->loops;
                // loop has no condition, so break is its one way to go on to the next statement.
                return loop_behaviour(body, false);
            }
            case StmtKind::break_loop:
                if (fn_->loops == 0) fail(stmt.span, "'break' is only allowed inside a loop");
                return breaks;
            case StmtKind::discard:
                if (!fn_->info->fragment_only) fn_->info->fragment_only = stmt.span;
                // For the flow of the function discard acts like return: a path that ends in it
                // needs no return value.
                return returns;
            case StmtKind::block:
                return check_block(stmt.body);
        }
        return next;
    }

    // Works out what a whole loop can do from its body. It goes on to the next statement if it has
    // a condition or its body can break; breaks is dropped, because it belongs to this loop and
    // not to an outer one. loop { return x; } gives returns alone, so no return is needed after
    // it.
    static std::uint8_t loop_behaviour(std::uint8_t body, bool has_condition) {
        const bool leaves = has_condition || (body & breaks);
        const std::uint8_t rest = body & returns;
        return static_cast<std::uint8_t>(leaves ? (rest | next) : rest);
    }

    // Compares the type exactly and converts nothing, so neither a number nor a vector of bool is
    // accepted as a condition.
    void check_condition(ExprId id, std::string_view statement) {
        const ExprInfo& info = check_expr(id);
        expect_value(id);
        if (info.type != Type::of_scalar(ScalarKind::boolean)) {
            fail(m_.exprs[id].span, "the condition of '" + std::string(statement) +
                                        "' must be bool, found " + name(info.type));
        }
    }

    // Handles const, let and var. The name is declared at the very end, after the initializer was
    // checked, so let x = x + 1 in an inner scope reads the outer x.
    void check_declaration(StmtId id) {
        const Stmt& stmt = m_.stmts[id];
        Type type;
        SymbolKind kind = SymbolKind::let_value;
        if (stmt.kind == StmtKind::const_decl) {
            // The value is kept under the statement's id, where check_identifier finds it. Its
            // type may still be abstract, unlike the type of a let or var.
            const ConstValue value = constant_initializer(stmt.value, stmt.type, stmt.name);
            out_.stmt_values[id] = value;
            type = value.type;
            kind = SymbolKind::local_const;
        } else {
            if (stmt.type != kNoId) type = value_type(stmt.type, "a variable");
            if (stmt.value != kNoId) {
                check_expr(stmt.value);
                expect_value(stmt.value);
                if (type.is_none()) {
                    // Without a declared type the variable takes that of its value, and a variable
                    // cannot be abstract: let x = 1 gets the default concrete type for integers.
                    concretize(stmt.value);
                    type = out_.exprs[stmt.value].type;
                    if (type.kind == TypeKind::texture_2d || type.kind == TypeKind::sampler) {
                        fail(stmt.span, "a variable of type " + name(type) + " is not supported");
                    }
                } else {
                    expect_type(stmt.value, type, "the value of " + quoted(text(stmt.name)));
                }
            } else if (type.is_none()) {
                fail(stmt.span,
                     "the variable " + quoted(text(stmt.name)) + " needs a type or a value");
            }
            kind = stmt.kind == StmtKind::let_decl ? SymbolKind::let_value : SymbolKind::var_value;
        }
        out_.stmt_types[id] = type;
        declare_local(stmt.name, Symbol{kind, id, stmt.name, type});
    }

    // The type stored by an assignment to `id`, which must name (a part of) a var.
    Type check_reference(ExprId id) {
        check_expr(id);
        expect_value(id);
        ExprId at = id;
        // Walks from the outermost access down to the name at its root: for a.b[i].x it passes .x,
        // [i] and .b and stops at a. The subexpressions were checked above, so their entries can
        // be read.
        while (true) {
            const Expr& expr = m_.exprs[at];
            if (expr.kind == ExprKind::member) {
                // A member of kNoId marks a swizzle. One letter, as in v.x, is a single component
                // and can be assigned; v.xy is refused at whatever level of the chain it stands.
                if (out_.exprs[at].member == kNoId && expr.name.length > 1) {
                    fail(expr.span, "cannot assign to the swizzle " + quoted(text(expr.name)) +
                                        "; assign its components one by one");
                }
                at = expr.lhs;
            } else if (expr.kind == ExprKind::index) {
                at = expr.lhs;
            } else {
                break;
            }
        }
        const Expr& root = m_.exprs[at];
        if (root.kind != ExprKind::identifier)
            fail(m_.exprs[id].span, "cannot assign to this expression");
        const std::string root_name = quoted(text(root.name));
        // The kind was stored by check_identifier when the root name was checked. Just var_value
        // returns; the other kinds differ in the message they fail with.
        switch (expr_symbols_[at]) {
            case SymbolKind::var_value:
                return out_.exprs[id].type;
            case SymbolKind::let_value:
                fail(m_.exprs[id].span,
                     "cannot assign to " + root_name + ": it is a 'let', which cannot change");
            case SymbolKind::parameter:
                fail(m_.exprs[id].span, "cannot assign to the parameter " + root_name);
            case SymbolKind::local_const:
            case SymbolKind::module_const:
                fail(m_.exprs[id].span, "cannot assign to the constant " + root_name);
            case SymbolKind::uniform:
                fail(m_.exprs[id].span, "cannot assign to the uniform buffer " + root_name);
            default:
                fail(m_.exprs[id].span, "cannot assign to " + root_name);
        }
    }

    // ---- order

    void order_structs() {
        // Walks the structs in declaration order and lets each pull its dependencies forward, so
        // the result has an inner struct before the one that uses it, however the source orders
        // them.
        std::vector<std::uint8_t> done(m_.structs.size());
        for (std::uint32_t i = 0; i < m_.structs.size(); ++i) order_struct(i, done);
    }

    void order_struct(std::uint32_t index, std::vector<std::uint8_t>& done) {
        if (done[index]) return;
        // Marks the struct before its members are visited, so it is appended once. The walk ends
        // because resolve_struct has already refused structs that contain themselves.
        done[index] = 1;
        for (const Type& member : out_.types.struct_at(index).members) {
            Type inner = member;
            if (inner.kind == TypeKind::array) inner = out_.types.array(inner).element;
            if (inner.kind == TypeKind::structure) order_struct(inner.index, done);
        }
        // Appending after the members is what gives the order: for B holding array<A, 2> the call
        // for B first appends A, then B, even if B is declared first.
        out_.struct_order.push_back(index);
    }

  public:
    // One call in the source, with caller and callee as indexes into the module's functions. The
    // same pair occurs as often as it is written.
    struct CallSite {
        std::uint32_t caller;
        std::uint32_t callee;
        Span span;
    };
    const std::vector<CallSite>& call_sites() const { return call_sites_; }

  private:
    // One local declaration. previous is the index of the entry with the same name that this one
    // shadows, or kNoId; through it pop_scope restores the outer meaning.
    struct ScopeEntry {
        std::string_view name;
        Symbol symbol;
        std::uint32_t previous;
    };

    CheckedModule& out_;
    const Module& m_;
    // The keys of the name maps are views and do not own their text, so the module and its source
    // must stay unchanged while the checker is in use.
    std::unordered_map<std::string_view, Symbol> module_symbols_;
    std::vector<ScopeEntry> entries_;
    // Innermost entry per name. Together with previous in the entries it forms a chain through the
    // shadowed declarations, so a lookup takes one step regardless of how deeply scopes are
    // nested.
    std::unordered_map<std::string_view, std::uint32_t> top_;
    std::vector<std::size_t> scope_marks_;
    // Filled by check_identifier for names of values and indexed by ExprId. An entry for another
    // kind of expression is just the default and says nothing, so check_reference tests for an
    // identifier before it reads one.
    std::vector<SymbolKind> expr_symbols_;
    std::vector<std::uint8_t> struct_state_;
    std::vector<std::uint8_t> const_state_;
    std::vector<std::optional<ConstValue>> const_values_;
    std::vector<std::unordered_map<std::string_view, std::uint32_t>> member_maps_;
    std::uint32_t declaration_depth_ = 0;
    std::vector<std::uint32_t> struct_depth_;  // 1 for a struct of plain members
    // The function being checked, or null outside bodies and during the evaluation of a module
    // constant. Code that records uses or needs a run-time context tests it first.
    FunctionContext* fn_ = nullptr;
    std::unordered_map<std::uint64_t, std::uint32_t> pair_index_;  // texture << 32 | sampler
    std::vector<CallSite> call_sites_;
};

}  // namespace

// The entry-point checks run second because they read the function lists and types that run has
// filled in. An error in run leaves by exception, so they do not see a half-filled module.
void check_module(CheckedModule& out) {
    Checker checker(out);
    checker.run();
    std::vector<CallEdge> calls;
    for (const auto& site : checker.call_sites())
        calls.push_back(CallEdge{site.caller, site.callee, site.span});
    check_entry_points(out, calls);
}

}  // namespace velto::gfx::wgsl
