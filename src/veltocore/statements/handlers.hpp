// The handlers of the core statement families, called from the dispatch in execute.cpp: control
// flow and waiting (control_statements.cpp), SCENE (scene_statements.cpp), console output and
// input (console_statements.cpp), files and DATA (file_statements.cpp), and the scheduling
// statements with the events they fire (scheduling_statements.cpp). Each evaluates its operands,
// runs nested bodies with execute_nested_block and reports its own failures.
#pragma once

#include <span>
#include <string_view>

#include "veltocore/ast/program.hpp"
#include "veltocore/eval/interpreter.hpp"

namespace velto::core {

// ---- control flow and waiting
void exec_if(const ast::If& statement, Interpreter& interpreter);
void exec_select_case(const ast::SelectCase& statement, Interpreter& interpreter);
void exec_for(const ast::For& statement, Interpreter& interpreter);
void exec_for_each(const ast::ForEach& statement, Interpreter& interpreter);
void exec_while(const ast::While& statement, Interpreter& interpreter);
void exec_do_loop(const ast::DoLoop& statement, Interpreter& interpreter);
void exec_namespace(const ast::Namespace& statement, Interpreter& interpreter);
void exec_cooldown(const ast::Cooldown& statement, Interpreter& interpreter);
void exec_for_sprites(const ast::ForSprites& statement, Interpreter& interpreter);
void exec_for_collisions(const ast::ForCollisions& statement, Interpreter& interpreter);
void exec_for_mapdata(const ast::ForMapData& statement, Interpreter& interpreter);
void exec_delay(const ast::Delay& statement, Interpreter& interpreter);
void exec_delay_until(const ast::DelayUntil& statement, Interpreter& interpreter);
void exec_pause(Interpreter& interpreter);
void exec_scene(const ast::Scene& statement, Interpreter& interpreter);
// SELECT CASE equality: Integers exactly, numbers within the f64 epsilon, Strings by bytes.
[[nodiscard]] bool select_case_equal(const Value& left, const Value& right);

// ---- console
void exec_print(const ast::Print& statement, Interpreter& interpreter);
void exec_input(const ast::Input& statement, Interpreter& interpreter);
void exec_randomize(const ast::Randomize& statement, Interpreter& interpreter);
// None, or the error text that execute_statement reports.
[[nodiscard]] std::optional<std::string> exec_call_host(const ast::CallHost& statement,
                                                        Interpreter& interpreter);
[[nodiscard]] std::optional<std::string> exec_call_player(const ast::CallPlayer& statement,
                                                          Interpreter& interpreter);
// An INPUT answer part or a line READ from a file: Integer, else Float, else the String.
[[nodiscard]] Value input_answer_value(std::string_view text);
// The display texts of the expressions' values, in order.
[[nodiscard]] std::vector<std::string> evaluate_to_strings(std::span<const ast::Expr> expressions,
                                                           Interpreter& interpreter);

// ---- files and DATA
void exec_open_file(const ast::OpenFile& statement, Interpreter& interpreter);
void exec_open_data(const ast::OpenData& statement, Interpreter& interpreter);
void exec_data_block(const ast::Data& statement, Interpreter& interpreter);
void exec_read(const ast::Read& statement, Interpreter& interpreter);
void exec_line_input_file(const ast::LineInput& statement, Interpreter& interpreter);
void exec_print_file(const ast::PrintFile& statement, Interpreter& interpreter);
void exec_close(const ast::Close& statement, Interpreter& interpreter);
void exec_restore(const ast::Restore& statement, Interpreter& interpreter);
void exec_savetext(const ast::SaveText& statement, Interpreter& interpreter);
void exec_savejson(const ast::SaveJson& statement, Interpreter& interpreter);

// ---- scheduling and events
void exec_call_event(const ast::CallEvent& statement, Interpreter& interpreter);
void exec_call_timer(const ast::CallTimer& statement, Interpreter& interpreter);
void exec_call_thread(const ast::CallThread& statement, Interpreter& interpreter);
void exec_call_render(const ast::CallRender& statement, Interpreter& interpreter);
void exec_stop_timer(const ast::StopTimer& statement, Interpreter& interpreter);
void exec_stop_thread(const ast::StopThread& statement, Interpreter& interpreter);
void exec_stop_render(const ast::StopRender& statement, Interpreter& interpreter);
void exec_set_state(const ast::SetState& statement, Interpreter& interpreter);
// Counts the firing and hands the arguments to the registered handler SUB on a thread of its
// own (EVENT, the purchase replies, the frame tick and pattern steps).
void fire_event(Interpreter& interpreter, std::string_view event, std::span<const Value> args);
// The same on the calling context and thread; a missing or unfit handler does nothing.
void fire_event_inline(Interpreter& interpreter, std::string_view event,
                       std::span<const Value> args);

}  // namespace velto::core
