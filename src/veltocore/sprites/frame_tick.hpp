// One tick of the sprite world, as the runtime tick thread runs it 60 times a second. It can be
// called on its own (tests run ticks one by one against a capturing graphics channel).
//
// In this order: on the primary tick (the ordinary thread, or player slot 0) the behaviour step,
// whose frame events and the audio engine's cues become BASIC events, and whose results go to
// the graphics engine (every change's shader commands, one SpriteStateUpdate, the DisableSprite
// of each expired particle); the behaviours of mutation points and the refresh of their
// variables; the pattern pass over every sprite's pattern, holding both pattern tables; on the
// primary tick the CALL RENDER routines; in multiplayer the player events of the context's slot.
// Sends go straight on the graphics channel and their answers are ignored; a full queue blocks
// the tick.
#pragma once

namespace velto::core {

class Interpreter;

// `context` is the tick thread's own interpreter context.
void frame_tick(Interpreter& context, bool primary);

// Runs every CALL RENDER registration once, in order: a routine that is missing or whose
// parameter count differs from its stored arguments is skipped; after each one that ran the
// statement budget starts afresh.
void run_render_routines(Interpreter& context);

}  // namespace velto::core
