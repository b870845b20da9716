// The run's codes: made on first use by the lowering pass and kept in the run's cache, with the
// routine's own pointer to its code and a small per-context table for blocks in front of it.
#include "veltocore/eval/code/code.hpp"

#include "veltocore/eval/code/lower.hpp"

namespace velto::core::code {

std::optional<std::uint32_t> Code::find_label(std::uint32_t block, std::string_view name) const {
    for (std::uint32_t at = block; at != BlockSite::kNone; at = blocks[at].parent) {
        const auto& labels = blocks[at].labels;
        // The later of two labels of one name wins.
        for (auto it = labels.rbegin(); it != labels.rend(); ++it)
            if (it->first->view() == name) return it->second;
    }
    return std::nullopt;
}

namespace {

const Code& publish(const void* key, Way way, std::unique_ptr<Code> made,
                    Interpreter& interpreter) {
    return static_cast<const Code&>(*interpreter.shared().lowered.publish(
        key, static_cast<std::uint8_t>(way), std::move(made)));
}

}  // namespace

const Code& code_of(const Callable& routine, Interpreter& interpreter) {
    if (const Lowered* known = routine.lowered.get()) [[likely]]
        return static_cast<const Code&>(*known);
    const Code* code = static_cast<const Code*>(
        interpreter.shared().lowered.find(&routine, static_cast<std::uint8_t>(Way::Body)));
    if (!code)
        code = &publish(&routine, Way::Body, lower_routine(routine, interpreter), interpreter);
    routine.lowered.set(code);
    return *code;
}

const Code& code_of(const ast::Block& block, Way way, Interpreter& interpreter) {
    if (const Lowered* known =
            interpreter.shared().lowered.find(&block, static_cast<std::uint8_t>(way)))
        return static_cast<const Code&>(*known);
    return publish(&block, way, lower_block(block, way, interpreter), interpreter);
}

}  // namespace velto::core::code
