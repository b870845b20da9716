// Builders of the sound clip, tone, MML, music-bank and instrument statements. Every operand
// stays an unevaluated expression; the audio statements judge the values when they run.
#include <cstddef>
#include <utility>
#include <vector>

#include "veltocore/ast/media_builders.hpp"
#include "veltocore/ast/media_operands.hpp"

namespace velto::ast {

namespace {

using core::Pair;
using core::Rule;

// Takes more by value and moves its elements out. They go after those already in to, which keeps
// cues in source order.
void append(std::vector<Expr>& to, std::vector<Expr> more) {
    for (Expr& e : more) to.push_back(std::move(e));
}

// FADEMP3 and FADEMUSIC: a direction word, the clip or song, and the length in seconds. Any
// direction but IN fades out.
template <typename Fade>
Fade build_fade(const BuildContext& ctx, const Pair& pair) {
    Operands operands(ctx, pair);
    // The word is compared in upper case, so in and IN both fade in. A tree without a direction
    // word counts as a fade out.
    const Pair* direction = find_child(pair, Rule::fade_direction);
    const bool fade_out = direction == nullptr || ctx.upper(*direction) != "IN";
    Expr target = operands.required(0);
    return Fade{std::move(target), fade_out, operands.required(1)};
}

}  // namespace

StatementKind build_loadwav(const BuildContext& ctx, const Pair& pair, TextPlace) {
    return two_operands<LoadWav>(ctx, pair);
}

StatementKind build_loadmp3(const BuildContext& ctx, const Pair& pair, TextPlace) {
    return two_operands<LoadMp3>(ctx, pair);
}

StatementKind build_playwav(const BuildContext& ctx, const Pair& pair, TextPlace) {
    Operands operands(ctx, pair);
    PlayWav play;
    play.handle = operands.required(0);
    play.loop = operands.optional(1);
    play.volume = operands.optional(2);
    // The clause is read through its own Operands, so its pair starts at 0 there, however many
    // operands stand before it.
    if (const Pair* at = find_child(pair, Rule::playwav_at)) {
        play.at = Operands(ctx, *at).pair_from(0);
    }
    return play;
}

// The positional form gives loop and volume by position; the modifier form as LOOP (the
// number 1) and VOLUME(...). EVENTSON's times are the cue list in either form.
StatementKind build_playmp3(const BuildContext& ctx, const Pair& pair, TextPlace) {
    PlayMp3 play;
    // The children are walked by rule because loop, volume and cues may sit in either of two
    // nested forms, while the handle is an expression directly under the statement.
    for (const Pair& child : pair.inner) {
        if (child.rule == Rule::expression) {
            play.handle = build_expression(ctx, child);
        } else if (child.rule == Rule::playmp3_positional) {
            // The handle lies outside this child, so operand 0 is the loop and operand 1 the
            // volume.
            Operands operands(ctx, child);
            play.loop = operands.optional(0);
            play.volume = operands.optional(1);
            for (const Pair& clause : child.inner) {
                if (clause.rule == Rule::eventson_clause) {
                    append(play.cues, build_expression_list(ctx, clause));
                }
            }
        } else if (child.rule == Rule::playmp3_modifiers) {
            for (const Pair& modifier : child.inner) {
                // Modifiers take effect in the order written: a second VOLUME would replace the
                // first, while the times of a second EVENTSON would be added to the list.
                if (modifier.rule == Rule::playmp3_loop_mod) {
                    play.loop = Expr(Number{1});
                } else if (modifier.rule == Rule::playmp3_volume_mod) {
                    play.volume = Operands(ctx, modifier).optional(0);
                } else if (modifier.rule == Rule::eventson_clause) {
                    append(play.cues, build_expression_list(ctx, modifier));
                }
            }
        }
    }
    return play;
}

StatementKind build_fademp3(const BuildContext& ctx, const Pair& pair, TextPlace) {
    return build_fade<FadeMp3>(ctx, pair);
}

StatementKind build_fademusic(const BuildContext& ctx, const Pair& pair, TextPlace) {
    return build_fade<FadeMusic>(ctx, pair);
}

StatementKind build_stopwav(const BuildContext& ctx, const Pair& pair, TextPlace) {
    return StopWav{Operands(ctx, pair).optional(0)};
}

StatementKind build_stopmp3(const BuildContext& ctx, const Pair& pair, TextPlace) {
    return StopMp3{Operands(ctx, pair).optional(0)};
}

StatementKind build_play(const BuildContext& ctx, const Pair& pair, TextPlace) {
    Operands operands(ctx, pair);
    // Only the presence of the background marker counts; its text is not read.
    return Play{operands.required(0), find_child(pair, Rule::play_background) != nullptr};
}

StatementKind build_sound(const BuildContext& ctx, const Pair& pair, TextPlace) {
    return two_operands<Sound>(ctx, pair);
}

// Without LOOP or NOLOOP the song keeps its own loop setting.
StatementKind build_playmusic(const BuildContext& ctx, const Pair& pair, TextPlace) {
    Operands operands(ctx, pair);
    PlayMusic play;
    play.song = operands.required(0);
    if (const Pair* loop = find_child(pair, Rule::playmusic_loop_mod)) {
        // LOOP in any letter case gives true; another word the rule admits, such as NOLOOP, gives
        // false.
        play.loop = ctx.upper(*loop) == "LOOP";
    }
    return play;
}

StatementKind build_setinstrumentwav(const BuildContext& ctx, const Pair& pair, TextPlace) {
    SetInstrumentWav set;
    // Both parts are mandatory but come from different children, so each is noted when found and
    // checked after the loop.
    bool have_instrument = false;
    bool have_handle = false;
    for (const Pair& child : pair.inner) {
        switch (child.rule) {
            case Rule::expression:
                // The instrument is the first expression directly under the statement; a later one
                // is ignored. Layer, handle, pitch and loop expressions sit inside their own child
                // pairs and do not reach this case.
                if (!have_instrument) set.instrument = build_expression(ctx, child);
                have_instrument = true;
                break;
            case Rule::setinstrumentwav_with_layer: {
                Operands operands(ctx, child);
                // With a layer the handle is operand 1; in the handle-only form below it is
                // operand 0 and the layer stays unset.
                set.layer = operands.optional(0);
                set.handle = operands.required(1);
                have_handle = true;
                break;
            }
            case Rule::setinstrumentwav_handle_only:
                set.handle = Operands(ctx, child).required(0);
                have_handle = true;
                break;
            case Rule::setinstrumentwav_basepitch:
                set.base_pitch = Operands(ctx, child).optional(0);
                break;
            case Rule::setinstrumentwav_loop:
                set.loop = Operands(ctx, child).pair_from(0);
                break;
            default:
                break;
        }
    }
    // A tree that lacks the instrument or the handle is treated as an internal error, so that no
    // statement is built on a default operand.
    if (!have_instrument || !have_handle) ctx.unreachable();
    return set;
}

StatementKind build_instrumentmode(const BuildContext& ctx, const Pair& pair, TextPlace) {
    return InstrumentMode{Operands(ctx, pair).required(0)};
}

}  // namespace velto::ast
