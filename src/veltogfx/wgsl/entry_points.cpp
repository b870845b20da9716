// Entry points, stage inputs and outputs, stage rules and resource bindings.
#include "veltogfx/wgsl/entry_points.hpp"

#include <algorithm>
#include <string>

#include "veltogfx/wgsl/failure.hpp"
#include "veltogfx/wgsl/limits.hpp"

namespace velto::gfx::wgsl {

namespace {

std::string quoted(std::string_view text) {
    return "'" + std::string(text) + "'";
}

// Checks one module and fills its `entry_points`. `out_` and `m_` view the same module, one
// writable and one read-only, so each `EntryPoint` added here refers to functions, globals and
// pairs by their index in it. Nothing is collected or returned as an error list: the first broken
// rule throws through `fail` or `fail_validation` and ends the whole check.
class EntryPointChecker {
  public:
    EntryPointChecker(CheckedModule& module, const std::vector<CallEdge>& calls)
        : out_(module), m_(module.module), calls_(calls) {}

    void run() {
        // Runs first because the later steps lean on an acyclic call graph: `reachable_from` can
        // promise callees before callers only when no function reaches itself.
        order_calls();
        check_uniform_layouts();
        for (std::uint32_t i = 0; i < m_.functions.size(); ++i) {
            const Function& fn = m_.functions[i];
            if (fn.stage == Stage::none) {
                // A plain function gets no `EntryPoint` record, so the one thing left to check is
                // that it carries no stage attributes of its own.
                refuse_io_attributes(fn);
                continue;
            }
            EntryPoint entry;
            entry.function = i;
            entry.stage = fn.stage;
            // The remaining steps read this list, so it has to be filled first. Likewise
            // `collect_resources` must run before `check_bindings`, which looks at
            // `entry.resources`.
            entry.reachable = reachable_from(i);
            count_reached(entry);
            check_interface(fn, entry);
            check_stage_rules(entry);
            collect_resources(entry);
            check_bindings(entry);
            out_.entry_points.push_back(std::move(entry));
        }
    }

  private:
    std::string_view text(Span span) const { return m_.text(span); }
    std::string name(const Type& type) const { return out_.types.name(type); }
    std::string fn_name(std::uint32_t index) const {
        return quoted(text(m_.functions[index].name));
    }

    // Depth-first over the call graph without recursion of our own (a source may chain
    // thousands of functions). Recursion in the shader is a compile error.
    void order_calls() {
        const std::size_t count = m_.functions.size();
        // 0 means not visited, 1 means on the current call path, 2 means finished. A call to a
        // function in state 1 closes a cycle; a call to one in state 2 is merely a second caller
        // and is skipped, so the walk stays linear in functions plus calls.
        std::vector<std::uint8_t> state(count);
        struct Frame {
            std::uint32_t function;
            std::size_t next_callee;
        };
        // Each function serves as a root, not just the entry points, so recursion among functions
        // that no entry point reaches is refused too.
        for (std::uint32_t root = 0; root < count; ++root) {
            if (state[root] != 0) continue;
            std::vector<Frame> stack{{root, 0}};
            state[root] = 1;
            while (!stack.empty()) {
                // This reference is fetched again on each turn because the `push_back` below may
                // move the frames; nothing may use `top` after that push.
                Frame& top = stack.back();
                const auto& callees = out_.functions[top.function].callees;
                if (top.next_callee == callees.size()) {
                    state[top.function] = 2;
                    stack.pop_back();
                    continue;
                }
                // The index advances before the callee is entered, so that the frame resumes at
                // its next callee once this one is finished.
                const std::uint32_t callee = callees[top.next_callee++];
                if (state[callee] == 1) recursion(top.function, callee);
                if (state[callee] == 0) {
                    state[callee] = 1;
                    stack.push_back(Frame{callee, 0});
                }
            }
        }
    }

    // Reports the call that closed the cycle. If a calls b and b calls a, the walk meets the
    // second call with caller b and callee a, and the text reads "'a' calls itself through 'b'";
    // for a direct self-call the last part is dropped. The span is that of the first matching edge
    // in `calls_`, or the caller's name when none matches.
    [[noreturn]] void recursion(std::uint32_t caller, std::uint32_t callee) const {
        Span span = m_.functions[caller].name;
        for (const CallEdge& edge : calls_) {
            if (edge.caller == caller && edge.callee == callee) {
                span = edge.span;
                break;
            }
        }
        fail(span, "recursion is not allowed: " + fn_name(callee) + " calls itself" +
                       (caller == callee ? "" : " through " + fn_name(caller)));
    }

    // Each entry point's shader holds the functions it reaches: bound their sum over all entry
    // points, so that many entry points calling one big function cannot multiply it.
    void count_reached(const EntryPoint& entry) {
        // A function reached by three entry points is added three times, since the emitter writes
        // it into each of their shaders. `reached_bytes_` is therefore never reset between entry
        // points.
        for (const std::uint32_t function : entry.reachable) {
            const Function& fn = m_.functions[function];
            reached_bytes_ += fn.span.length + m_.blocks[fn.body].span.length;
        }
        // Tested after each entry point's sum is added and before anything else is built for it.
        // The limit itself is still accepted; one byte more fails.
        if (reached_bytes_ > kMaxReachedBytes) {
            fail_validation("the entry points reach more than " + std::to_string(kMaxReachedBytes) +
                            " bytes of functions together");
        }
    }

    // The functions an entry point reaches, each after the functions it calls.
    std::vector<std::uint32_t> reachable_from(std::uint32_t root) const {
        // Filled when a function's callees are used up, which gives the callee-first order. If
        // main calls a and b, and a calls b, the result is b, a, main. The emitter writes
        // functions in this order without prototypes, and GLSL needs a function declared before
        // its call.
        std::vector<std::uint32_t> order;
        std::vector<std::uint8_t> seen(m_.functions.size());
        std::vector<std::pair<std::uint32_t, std::size_t>> stack{{root, 0}};
        seen[root] = 1;
        while (!stack.empty()) {
            // These names refer into the top of the stack, so `function` has to be copied into
            // `order` before the pop, and neither name may be used after `emplace_back`.
            auto& [function, next] = stack.back();
            const auto& callees = out_.functions[function].callees;
            if (next == callees.size()) {
                order.push_back(function);
                stack.pop_back();
                continue;
            }
            const std::uint32_t callee = callees[next++];
            // Marked when pushed rather than when finished, so a function called from several
            // places enters the list once.
            if (!seen[callee]) {
                seen[callee] = 1;
                stack.emplace_back(callee, 0);
            }
        }
        return order;
    }

    // Looks at each uniform global, including those no entry point uses, so a bad layout is
    // refused even in a module without entry points. An empty string from `uniform_layout_problem`
    // means that the type fits.
    void check_uniform_layouts() const {
        for (std::uint32_t i = 0; i < m_.globals.size(); ++i) {
            if (m_.globals[i].space != AddressSpace::uniform) continue;
            const std::string problem = out_.types.uniform_layout_problem(out_.global_types[i]);
            if (!problem.empty()) {
                fail_validation("the uniform buffer " + quoted(text(m_.globals[i].name)) +
                                " breaks the uniform layout rules: " + problem);
            }
        }
    }

    // Examines only the attributes written on the parameters and on the result. A helper may still
    // take or return a struct whose members carry @location or @builtin, which lets it share the
    // entry point's interface structs.
    void refuse_io_attributes(const Function& fn) const {
        const auto has_io = [](const IoAttributes& io) {
            return io.has_location || io.is_position;
        };
        bool any = has_io(fn.return_io);
        for (const Param& param : fn.params) any = any || has_io(param.io);
        if (any) {
            fail_validation(
                "the function " + quoted(text(fn.name)) +
                " has @location or @builtin attributes, which only entry points may have");
        }
    }

    // ---- inputs and outputs

    void check_interface(const Function& fn, EntryPoint& entry) const {
        // Becomes the tail of each message below, for example "the parameter 'uv' of the fragment
        // entry point 'fs'".
        const std::string where =
            std::string(entry.stage == Stage::vertex ? "vertex" : "fragment") + " entry point " +
            quoted(text(fn.name));
        const FunctionInfo& info = out_.functions[entry.function];
        // One list serves all parameters, because their locations share one space: two parameters
        // that both hold @location(0) collide even when one of them sits inside a struct. The
        // result has its own list, so an input and an output may both use location 0.
        std::vector<std::uint32_t> locations;
        for (std::size_t i = 0; i < fn.params.size(); ++i) {
            const std::string what =
                "the parameter " + quoted(text(fn.params[i].name)) + " of the " + where;
            // Pushed in parameter order, with one `IoValue` for each parameter. The emitter's
            // `main_function` passes them to the entry function in this same order.
            entry.inputs.push_back(
                io_value(info.param_types[i], fn.params[i].io, what, true, entry.stage));
            check_unique(entry.inputs.back(), locations, where, "input");
        }
        if (!info.return_type.is_none()) {
            entry.output = io_value(info.return_type, fn.return_io, "the result of the " + where,
                                    false, entry.stage);
            std::vector<std::uint32_t> output_locations;
            check_unique(*entry.output, output_locations, where, "output");
        }
        if (entry.stage == Stage::vertex) {
            const bool has_position =
                entry.output &&
                std::any_of(entry.output->variables.begin(), entry.output->variables.end(),
                            [](const IoVariable& v) { return v.is_position; });
            // This also refuses a vertex entry point that returns nothing, as `entry.output` is
            // then empty. A fragment entry point may return nothing.
            if (!has_position) {
                fail_validation("the " + where + " must return @builtin(position)");
            }
        }
    }

    // Adds the locations of `value` to the caller's list and fails on one that is already there,
    // so repeated calls with one list check several values against each other. A position has no
    // location and stays out of the list.
    void check_unique(const IoValue& value, std::vector<std::uint32_t>& locations,
                      const std::string& where, std::string_view kind) const {
        bool position = false;
        for (const IoVariable& variable : value.variables) {
            if (variable.is_position) {
                if (position) fail_validation("the " + where + " has @builtin(position) twice");
                position = true;
                continue;
            }
            if (std::find(locations.begin(), locations.end(), variable.location) !=
                locations.end()) {
                fail_validation("the " + where + " has two " + std::string(kind) +
                                "s at @location(" + std::to_string(variable.location) + ")");
            }
            locations.push_back(variable.location);
        }
    }

    // Flattens a parameter or result into its stage variables: one for a plain value, or one for
    // each member of a struct, in declaration order. The emitter depends on that order when it
    // rebuilds the struct with a constructor call. Only one level is opened; a member that is
    // itself a struct fails in `io_variable`.
    IoValue io_value(const Type& type, const IoAttributes& io, const std::string& what, bool input,
                     Stage stage) const {
        IoValue value;
        value.type = type;
        if (type.kind == TypeKind::structure) {
            if (io.has_location || io.is_position) {
                fail_validation(what +
                                " is a struct; its members take @location or @builtin, not it");
            }
            // The attributes come from the declaration and the types from the type table; both
            // list the members in the same order, so one index serves both.
            const StructDecl& decl = m_.structs[type.index];
            const StructType& info = out_.types.structure(type);
            for (std::uint32_t i = 0; i < decl.members.size(); ++i) {
                IoVariable variable = io_variable(
                    info.members[i], decl.members[i].io,
                    "the member " + quoted(info.member_names[i]) + " of " + what, input, stage);
                // Lets the emitter name the field to read when it stores a struct result; a plain
                // value leaves this field untouched.
                variable.member = i;
                value.variables.push_back(variable);
            }
        } else {
            value.variables.push_back(io_variable(type, io, what, input, stage));
        }
        return value;
    }

    IoVariable io_variable(const Type& type, const IoAttributes& io, const std::string& what,
                           bool input, Stage stage) const {
        if (!io.has_location && !io.is_position) {
            fail_validation(what + " needs @location or @builtin(position)");
        }
        IoVariable variable;
        variable.type = type;
        if (io.is_position) {
            // The position flows one way: the vertex stage returns it and the fragment stage
            // receives it. The emitter maps these two uses to gl_Position and gl_FragCoord.
            const bool allowed = input ? stage == Stage::fragment : stage == Stage::vertex;
            if (!allowed) {
                fail_validation(what + ": @builtin(position) is " +
                                (input ? "not an input of the vertex stage"
                                       : "not an output of the fragment stage"));
            }
            if (type != Type::of_vector(ScalarKind::f32, 4)) {
                fail_validation(what + ": @builtin(position) must be vec4<f32>, not " + name(type));
            }
            variable.is_position = true;
            return variable;
        }
        // Because only f32 gets through, the emitter can declare values between the stages without
        // `flat`, which GLSL demands for integer inputs of the fragment stage.
        if (!type.is_scalar_or_vector() || type.scalar != ScalarKind::f32) {
            fail_validation(
                what + " has type " + name(type) +
                "; stage inputs and outputs of the translator are f32 scalars or vectors");
        }
        variable.location = io.location;
        return variable;
    }

    // ---- stages and bindings

    void check_stage_rules(const EntryPoint& entry) const {
        // Fragment entry points may use these operations, so only vertex ones are walked. The use
        // may lie deep in a helper, which is why all reached functions are examined and the
        // message names both the entry point and that helper.
        if (entry.stage != Stage::vertex) return;
        for (const std::uint32_t function : entry.reachable) {
            const auto& use = out_.functions[function].fragment_only;
            if (!use) continue;
            // The span holds source text that begins at the use, so its first seven characters
            // tell the statement from a sampling call; a shorter text is simply compared whole.
            const std::string_view what =
                text(*use).substr(0, 7) == "discard" ? "discard" : "textureSample";
            fail_validation("'" + std::string(what) +
                            "' is only allowed in the fragment stage, but the "
                            "vertex entry point " +
                            fn_name(entry.function) + " reaches it in " + fn_name(function));
        }
    }

    void collect_resources(EntryPoint& entry) const {
        for (const std::uint32_t function : entry.reachable) {
            const FunctionInfo& info = out_.functions[function];
            entry.uniforms.insert(entry.uniforms.end(), info.uniforms.begin(), info.uniforms.end());
            entry.pairs.insert(entry.pairs.end(), info.pairs.begin(), info.pairs.end());
        }
        // Two functions may use the same uniform or pair, and the emitter declares one resource
        // for each element, so a duplicate left here would be declared twice in the shader.
        sort_unique(entry.uniforms);
        sort_unique(entry.pairs);
        entry.resources = entry.uniforms;
        for (const std::uint32_t pair : entry.pairs) {
            // A texture sampled with two samplers arrives here from two pairs, and the last
            // `sort_unique` reduces it to one entry. A pair without a sampler comes from a texel
            // load and adds the texture alone.
            entry.resources.push_back(out_.pairs[pair].texture);
            if (out_.pairs[pair].sampler != kNoId)
                entry.resources.push_back(out_.pairs[pair].sampler);
        }
        sort_unique(entry.resources);
    }

    void check_bindings(const EntryPoint& entry) const {
        // A copy, because the sort below orders by binding while `entry.resources` keeps its own
        // order. Only resources this entry point uses are checked, so two globals may share a
        // binding as long as no entry point uses both.
        std::vector<std::uint32_t> used = entry.resources;
        for (const std::uint32_t global : used) {
            const GlobalVar& var = m_.globals[global];
            const std::string var_name = quoted(text(var.name));
            // The presence and group checks have to precede the comparison, which looks at the
            // binding number alone and is meaningful only when each resource has one and all are
            // in group 0.
            if (!var.has_group || !var.has_binding) {
                fail_validation("the resource " + var_name +
                                " needs @group and @binding attributes");
            }
            if (var.group != 0) {
                fail_validation("the resource " + var_name + " is in @group(" +
                                std::to_string(var.group) + "); only group 0 is supported");
            }
        }
        std::stable_sort(used.begin(), used.end(), [&](std::uint32_t a, std::uint32_t b) {
            return m_.globals[a].binding < m_.globals[b].binding;
        });
        // After the sort, equal bindings are neighbours, so comparing each element with the one
        // before it is enough: 3, 1, 3 becomes 1, 3, 3 and the last two clash.
        for (std::size_t i = 1; i < used.size(); ++i) {
            const GlobalVar& first = m_.globals[used[i - 1]];
            const GlobalVar& second = m_.globals[used[i]];
            if (first.binding == second.binding) {
                fail_validation("the resources " + quoted(text(first.name)) + " and " +
                                quoted(text(second.name)) + " both use @group(0) @binding(" +
                                std::to_string(first.binding) + ") in the entry point " +
                                fn_name(entry.function));
            }
        }
    }

    CheckedModule& out_;
    const Module& m_;
    const std::vector<CallEdge>& calls_;
    std::uint64_t reached_bytes_ = 0;
};

}  // namespace

// The module is filled as the walk goes, so when this throws, entry points that passed earlier are
// already in `entry_points`; a caller should drop the module then.
void check_entry_points(CheckedModule& module, const std::vector<CallEdge>& calls) {
    EntryPointChecker(module, calls).run();
}

}  // namespace velto::gfx::wgsl
