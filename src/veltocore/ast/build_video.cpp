// Builders of the video statements. LOADVIDEO takes the file first and the name second, as
// LOADWAV does.
#include <utility>

#include "veltocore/ast/media_builders.hpp"
#include "veltocore/ast/media_operands.hpp"

namespace velto::ast {

namespace {

using core::Pair;
using core::Rule;

// Takes the first child without checking its rule. A pair with no children stops the build as an
// internal error, unlike the builders that go through Operands and fall back to a default.
Expr video_name(const BuildContext& ctx, const Pair& pair) {
    return build_expression(ctx, first_child(ctx, pair));
}

}  // namespace

StatementKind build_loadvideo(const BuildContext& ctx, const Pair& pair, TextPlace) {
    Operands operands(ctx, pair);
    Expr path = operands.or_else(0, String{});
    return LoadVideo{std::move(path), operands.or_else(1, String{})};
}

// Operands go by position, but the two modifiers go by presence alone, so their order does not
// matter and a repeated one changes nothing. A missing layer stays absent, whereas a missing name
// becomes an empty string.
StatementKind build_playvideo(const BuildContext& ctx, const Pair& pair, TextPlace) {
    Operands operands(ctx, pair);
    PlayVideo play;
    play.name = operands.or_else(0, String{});
    play.layer = operands.optional(1);
    play.loop = find_child(pair, Rule::playvideo_loop_mod) != nullptr;
    play.mute = find_child(pair, Rule::playvideo_mute_mod) != nullptr;
    return play;
}

StatementKind build_pausevideo(const BuildContext& ctx, const Pair& pair, TextPlace) {
    return PauseVideo{video_name(ctx, pair)};
}

StatementKind build_resumevideo(const BuildContext& ctx, const Pair& pair, TextPlace) {
    return ResumeVideo{video_name(ctx, pair)};
}

StatementKind build_stopvideo(const BuildContext& ctx, const Pair& pair, TextPlace) {
    return StopVideo{video_name(ctx, pair)};
}

// A missing position becomes the literal 0, so SeekVideo holds a position expression whether or
// not one was written.
StatementKind build_seekvideo(const BuildContext& ctx, const Pair& pair, TextPlace) {
    Operands operands(ctx, pair);
    Expr name = operands.or_else(0, String{});
    return SeekVideo{std::move(name), operands.or_else(1, Number{0})};
}

StatementKind build_waitvideo(const BuildContext& ctx, const Pair& pair, TextPlace) {
    return WaitVideo{video_name(ctx, pair)};
}

}  // namespace velto::ast
