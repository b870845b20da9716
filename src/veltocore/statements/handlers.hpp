// Every statement kind's handler, one `execute` overload per kind, grouped by the family file
// under statements/ that defines it. The dispatch in eval/walker/execute.cpp is generated from
// VELTO_STATEMENT_KINDS and calls `execute(record, statement, interpreter)` for each kind, with
// no default: a kind added to the list without a handler declared here fails to compile, and one
// declared but not defined fails to link.
//
// A handler evaluates its operands with `evaluate_expression`, runs nested bodies with
// `execute_nested_block` and reports its own failures through
// `Interpreter::report_runtime_error`. A kind whose subsystem is not built yet has an explicit
// handler that calls `report_not_available`; the issue that builds it replaces that handler.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "veltocore/ast/program.hpp"
#include "veltocore/eval/walker/execute.hpp"
#include "veltocore/eval/state/interpreter.hpp"

namespace velto::core {

// Reports "internal error: the <Kind> statement is not available yet" for the statement.
void report_not_available(const ast::Statement& statement, Interpreter& interpreter);

// ---- statements that do nothing when they run

// A comment.
inline void execute(const ast::Comment&, const ast::Statement&, Interpreter&) {}

// TYPE ... END TYPE: read when the tree is built.
inline void execute(const ast::TypeDef&, const ast::Statement&, Interpreter&) {}

// A GOTO target, found by the block runner.
inline void execute(const ast::Label&, const ast::Statement&, Interpreter&) {}

// DEF FN: the definition is taken when the tree is built.
inline void execute(const ast::DefineFunction&, const ast::Statement&, Interpreter&) {}

// DEF SUB: the definition is taken when the tree is built.
inline void execute(const ast::DefineSub&, const ast::Statement&, Interpreter&) {}

// VELTONET: read by the multiplayer start-up.
inline void execute(const ast::Veltonet&, const ast::Statement&, Interpreter&) {}

// SYNC: the multiplayer runtime syncs on its own.
inline void execute(const ast::Sync&, const ast::Statement&, Interpreter&) {}

// ---- control.cpp: compound statements, loops over the sprite world, waits and jumps
void execute(const ast::If&, const ast::Statement&, Interpreter&);
void execute(const ast::SelectCase&, const ast::Statement&, Interpreter&);
void execute(const ast::For&, const ast::Statement&, Interpreter&);
void execute(const ast::ForEach&, const ast::Statement&, Interpreter&);
void execute(const ast::While&, const ast::Statement&, Interpreter&);
void execute(const ast::DoLoop&, const ast::Statement&, Interpreter&);
void execute(const ast::Namespace&, const ast::Statement&, Interpreter&);
void execute(const ast::Cooldown&, const ast::Statement&, Interpreter&);
void execute(const ast::ForSprites&, const ast::Statement&, Interpreter&);
void execute(const ast::ForCollisions&, const ast::Statement&, Interpreter&);
void execute(const ast::ForMapData&, const ast::Statement&, Interpreter&);
void execute(const ast::Delay&, const ast::Statement&, Interpreter&);
void execute(const ast::DelayUntil&, const ast::Statement&, Interpreter&);
void execute(const ast::Pause&, const ast::Statement&, Interpreter&);
void execute(const ast::Yield&, const ast::Statement&, Interpreter&);
void execute(const ast::Debugger&, const ast::Statement&, Interpreter&);
void execute(const ast::ExitFor&, const ast::Statement&, Interpreter&);
void execute(const ast::ExitDo&, const ast::Statement&, Interpreter&);
void execute(const ast::ExitWhile&, const ast::Statement&, Interpreter&);
void execute(const ast::ExitSub&, const ast::Statement&, Interpreter&);
void execute(const ast::ExitFunction&, const ast::Statement&, Interpreter&);
void execute(const ast::Goto&, const ast::Statement&, Interpreter&);
void execute(const ast::End&, const ast::Statement&, Interpreter&);
// SELECT CASE equality: Integers exactly, numbers within the f64 epsilon, Strings by bytes.
[[nodiscard]] bool select_case_equal(const Value& left, const Value& right);

// ---- procedures.cpp: routine definitions, calls and RETURN
void execute(const ast::FunctionDef&, const ast::Statement&, Interpreter&);
void execute(const ast::SubDef&, const ast::Statement&, Interpreter&);
void execute(const ast::Return&, const ast::Statement&, Interpreter&);
void execute(const ast::CallBasic&, const ast::Statement&, Interpreter&);
void execute(const ast::CallDeref&, const ast::Statement&, Interpreter&);

// ---- declarations.cpp: assignment and the storing statements
void execute(const ast::Assignment&, const ast::Statement&, Interpreter&);
void execute(const ast::Dim&, const ast::Statement&, Interpreter&);
void execute(const ast::Redim&, const ast::Statement&, Interpreter&);
void execute(const ast::Const&, const ast::Statement&, Interpreter&);
void execute(const ast::Erase&, const ast::Statement&, Interpreter&);
void execute(const ast::Swap&, const ast::Statement&, Interpreter&);
void execute(const ast::Push&, const ast::Statement&, Interpreter&);
void execute(const ast::Queue&, const ast::Statement&, Interpreter&);

// ---- console.cpp: console output and input
void execute(const ast::Print&, const ast::Statement&, Interpreter&);
void execute(const ast::Input&, const ast::Statement&, Interpreter&);
void execute(const ast::Randomize&, const ast::Statement&, Interpreter&);
// An INPUT answer part or a line READ from a file: Integer, else Float, else the String.
[[nodiscard]] Value input_answer_value(std::string_view text);
// The display texts of the expressions' values, in order.
[[nodiscard]] std::vector<std::string> evaluate_to_strings(std::span<const ast::Expr> expressions,
                                                           Interpreter& interpreter);

// ---- files.cpp: files and DATA
void execute(const ast::Data&, const ast::Statement&, Interpreter&);
void execute(const ast::OpenData&, const ast::Statement&, Interpreter&);
void execute(const ast::OpenFile&, const ast::Statement&, Interpreter&);
void execute(const ast::Read&, const ast::Statement&, Interpreter&);
void execute(const ast::LineInput&, const ast::Statement&, Interpreter&);
void execute(const ast::PrintFile&, const ast::Statement&, Interpreter&);
void execute(const ast::Close&, const ast::Statement&, Interpreter&);
void execute(const ast::Restore&, const ast::Statement&, Interpreter&);
void execute(const ast::SaveText&, const ast::Statement&, Interpreter&);
void execute(const ast::SaveJson&, const ast::Statement&, Interpreter&);

// ---- scene.cpp: SCENE
void execute(const ast::Scene&, const ast::Statement&, Interpreter&);

// ---- scheduling.cpp: timers, threads, render hooks and events
void execute(const ast::CallTimer&, const ast::Statement&, Interpreter&);
void execute(const ast::CallThread&, const ast::Statement&, Interpreter&);
void execute(const ast::CallRender&, const ast::Statement&, Interpreter&);
void execute(const ast::CallEvent&, const ast::Statement&, Interpreter&);
void execute(const ast::StopTimer&, const ast::Statement&, Interpreter&);
void execute(const ast::StopThread&, const ast::Statement&, Interpreter&);
void execute(const ast::StopRender&, const ast::Statement&, Interpreter&);
void execute(const ast::Event&, const ast::Statement&, Interpreter&);
void execute(const ast::SetState&, const ast::Statement&, Interpreter&);
// Counts the firing and hands the arguments to the registered handler SUB on a thread of its
// own (EVENT, the purchase replies, the frame tick and pattern steps).
void fire_event(Interpreter& interpreter, std::string_view event, std::span<const Value> args);
// The same on the calling context and thread; a missing or unfit handler does nothing.
void fire_event_inline(Interpreter& interpreter, std::string_view event,
                       std::span<const Value> args);
// Runs a BASIC routine on the calling context: a scope of its own (and a call frame when asked),
// its namespace, parameter i bound to a copy of argument i while both exist, the body, the
// return value dropped (the render routines and room handlers of the runtime tick, handlers).
void run_routine(Interpreter& context, const Callable& routine, std::span<const Value> args,
                 bool push_frame, const StopFlag* stop);

// Runs a user SUB on the calling context with copies of the arguments; false when there is none
// of that name.
bool call_sub_by_name(Interpreter& interpreter, std::string_view name, std::span<const Value> args);

// ---- network.cpp: multiplayer
// The room's news for the runtime tick of a networked interpreter with a local slot: every new
// join or leave calls the CALL PLAYER SUBs with the player's object (JOINED 1 or 0), a host change
// to the local slot calls the CALL HOST SUBs.
void dispatch_room_events(Interpreter& interpreter);
void execute(const ast::CallPlayer&, const ast::Statement&, Interpreter&);
void execute(const ast::CallHost&, const ast::Statement&, Interpreter&);
void execute(const ast::StopPlayer&, const ast::Statement&, Interpreter&);
void execute(const ast::StopHost&, const ast::Statement&, Interpreter&);
// The registrations behind CALL HOST and CALL PLAYER: none, or the error text to report.
[[nodiscard]] std::optional<std::string> exec_call_host(const ast::CallHost& statement,
                                                        Interpreter& interpreter);
[[nodiscard]] std::optional<std::string> exec_call_player(const ast::CallPlayer& statement,
                                                          Interpreter& interpreter);

// ---- graphics_drawing.cpp: the screen and drawing statements
void execute(const ast::Screen&, const ast::Statement&, Interpreter&);
void execute(const ast::ScreenText&, const ast::Statement&, Interpreter&);
void execute(const ast::Cls&, const ast::Statement&, Interpreter&);
void execute(const ast::Pset&, const ast::Statement&, Interpreter&);
void execute(const ast::Preset&, const ast::Statement&, Interpreter&);
void execute(const ast::Line&, const ast::Statement&, Interpreter&);
void execute(const ast::Circle&, const ast::Statement&, Interpreter&);
void execute(const ast::Polygon&, const ast::Statement&, Interpreter&);
void execute(const ast::BeginFrame&, const ast::Statement&, Interpreter&);
void execute(const ast::EndFrame&, const ast::Statement&, Interpreter&);

// ---- graphics_images.cpp: the image statements
void execute(const ast::LoadImg&, const ast::Statement&, Interpreter&);
void execute(const ast::NewImage&, const ast::Statement&, Interpreter&);
void execute(const ast::AsImage&, const ast::Statement&, Interpreter&);
void execute(const ast::PutImage&, const ast::Statement&, Interpreter&);
void execute(const ast::GetImage&, const ast::Statement&, Interpreter&);
void execute(const ast::SetImage&, const ast::Statement&, Interpreter&);
void execute(const ast::TextToImage&, const ast::Statement&, Interpreter&);
void execute(const ast::ToSpriteSheet&, const ast::Statement&, Interpreter&);
void execute(const ast::Free&, const ast::Statement&, Interpreter&);

// ---- graphics_layers.cpp: the layer and map statements
void execute(const ast::CreateLayer&, const ast::Statement&, Interpreter&);
void execute(const ast::CreateMap&, const ast::Statement&, Interpreter&);
void execute(const ast::SetLayer&, const ast::Statement&, Interpreter&);
void execute(const ast::SetScroll&, const ast::Statement&, Interpreter&);
void execute(const ast::SetCursor&, const ast::Statement&, Interpreter&);
void execute(const ast::ResetLayers&, const ast::Statement&, Interpreter&);

// ---- graphics_text.cpp: the text and colour statements of the window
void execute(const ast::GfxColor&, const ast::Statement&, Interpreter&);
void execute(const ast::GfxLocate&, const ast::Statement&, Interpreter&);
void execute(const ast::GfxWindow&, const ast::Statement&, Interpreter&);
void execute(const ast::GfxPrint&, const ast::Statement&, Interpreter&);
void execute(const ast::LoadFont&, const ast::Statement&, Interpreter&);
void execute(const ast::SetFont&, const ast::Statement&, Interpreter&);
void execute(const ast::FontReset&, const ast::Statement&, Interpreter&);
void execute(const ast::Palette&, const ast::Statement&, Interpreter&);

// ---- graphics_shaders.cpp: the shader statements
void execute(const ast::ShaderDef&, const ast::Statement&, Interpreter&);
void execute(const ast::SetSpriteShader&, const ast::Statement&, Interpreter&);

// ---- the sprite statements: sprite_set.cpp (SET SPRITE), sprite_state.cpp (the other sprite
// statements), behavior_statements.cpp (behaviours, patterns, mutations), sprite_boundaries.cpp
// (boundaries, particles)
void execute(const ast::EnableSprite&, const ast::Statement&, Interpreter&);
void execute(const ast::DisableSprite&, const ast::Statement&, Interpreter&);
void execute(const ast::ReserveSprite&, const ast::Statement&, Interpreter&);
void execute(const ast::SetSprite&, const ast::Statement&, Interpreter&);
void execute(const ast::SetSpriteModifiers&, const ast::Statement&, Interpreter&);
void execute(const ast::MoveSprite&, const ast::Statement&, Interpreter&);
void execute(const ast::HideSprite&, const ast::Statement&, Interpreter&);
void execute(const ast::ShowSprite&, const ast::Statement&, Interpreter&);
void execute(const ast::SpriteReset&, const ast::Statement&, Interpreter&);
void execute(const ast::EmitParticle&, const ast::Statement&, Interpreter&);
void execute(const ast::SetSpriteTag&, const ast::Statement&, Interpreter&);
void execute(const ast::SetSpriteMeta&, const ast::Statement&, Interpreter&);
void execute(const ast::SetSpriteParent&, const ast::Statement&, Interpreter&);
void execute(const ast::SetSpriteBehavior&, const ast::Statement&, Interpreter&);
void execute(const ast::SetSpritePattern&, const ast::Statement&, Interpreter&);
void execute(const ast::BehaviorDef&, const ast::Statement&, Interpreter&);
void execute(const ast::PatternDef&, const ast::Statement&, Interpreter&);
void execute(const ast::BoundaryAdd&, const ast::Statement&, Interpreter&);
void execute(const ast::BoundaryDelete&, const ast::Statement&, Interpreter&);
void execute(const ast::BoundaryClear&, const ast::Statement&, Interpreter&);
void execute(const ast::SetMutation&, const ast::Statement&, Interpreter&);
void execute(const ast::SetMutationPoint&, const ast::Statement&, Interpreter&);

// ---- audio.cpp: the audio statements
void execute(const ast::LoadWav&, const ast::Statement&, Interpreter&);
void execute(const ast::LoadMp3&, const ast::Statement&, Interpreter&);
void execute(const ast::PlayWav&, const ast::Statement&, Interpreter&);
void execute(const ast::PlayMp3&, const ast::Statement&, Interpreter&);
void execute(const ast::FadeMp3&, const ast::Statement&, Interpreter&);
void execute(const ast::StopWav&, const ast::Statement&, Interpreter&);
void execute(const ast::StopMp3&, const ast::Statement&, Interpreter&);
void execute(const ast::Play&, const ast::Statement&, Interpreter&);
void execute(const ast::Sound&, const ast::Statement&, Interpreter&);
void execute(const ast::Beep&, const ast::Statement&, Interpreter&);
void execute(const ast::StopPlay&, const ast::Statement&, Interpreter&);
void execute(const ast::PlayMusic&, const ast::Statement&, Interpreter&);
void execute(const ast::StopMusic&, const ast::Statement&, Interpreter&);
void execute(const ast::PauseMusic&, const ast::Statement&, Interpreter&);
void execute(const ast::ResumeMusic&, const ast::Statement&, Interpreter&);
void execute(const ast::FadeMusic&, const ast::Statement&, Interpreter&);
void execute(const ast::SetInstrumentWav&, const ast::Statement&, Interpreter&);
void execute(const ast::InstrumentMode&, const ast::Statement&, Interpreter&);
// FREE WAV and FREE MP3, which the FREE handler hands on.
void execute_free_sound(const ast::Free& statement, Interpreter& interpreter);

// ---- gamepad.cpp: the gamepad statements
void execute(const ast::GamepadOn&, const ast::Statement&, Interpreter&);
void execute(const ast::GamepadOff&, const ast::Statement&, Interpreter&);
void execute(const ast::GamepadMap&, const ast::Statement&, Interpreter&);
void execute(const ast::GamepadSetImage&, const ast::Statement&, Interpreter&);
void execute(const ast::GamepadAlpha&, const ast::Statement&, Interpreter&);
void execute(const ast::GamepadReset&, const ast::Statement&, Interpreter&);
void execute(const ast::GamepadPhysicalOn&, const ast::Statement&, Interpreter&);
void execute(const ast::GamepadPhysicalOff&, const ast::Statement&, Interpreter&);
void execute(const ast::GamepadDpadJoystick&, const ast::Statement&, Interpreter&);
void execute(const ast::GamepadDpadButtons&, const ast::Statement&, Interpreter&);
void execute(const ast::GamepadDpadDrag&, const ast::Statement&, Interpreter&);
void execute(const ast::GamepadButton&, const ast::Statement&, Interpreter&);
void execute(const ast::GamepadButtonAt&, const ast::Statement&, Interpreter&);

// ---- purchases.cpp: the in-app purchase statements
void execute(const ast::ForPurchase&, const ast::Statement&, Interpreter&);
void execute(const ast::PurchaseNew&, const ast::Statement&, Interpreter&);
void execute(const ast::PurchaseRestore&, const ast::Statement&, Interpreter&);
void execute(const ast::PurchaseLogin&, const ast::Statement&, Interpreter&);
void execute(const ast::PurchaseLogout&, const ast::Statement&, Interpreter&);
// The PURCHASE object: the store's flags and the product at the cursor (-1: none), built anew.
[[nodiscard]] Value purchase_object(std::int32_t cursor);

// ---- video.cpp: the video statements
void execute(const ast::LoadVideo&, const ast::Statement&, Interpreter&);
void execute(const ast::PlayVideo&, const ast::Statement&, Interpreter&);
void execute(const ast::PauseVideo&, const ast::Statement&, Interpreter&);
void execute(const ast::ResumeVideo&, const ast::Statement&, Interpreter&);
void execute(const ast::StopVideo&, const ast::Statement&, Interpreter&);
void execute(const ast::SeekVideo&, const ast::Statement&, Interpreter&);
void execute(const ast::WaitVideo&, const ast::Statement&, Interpreter&);

}  // namespace velto::core
