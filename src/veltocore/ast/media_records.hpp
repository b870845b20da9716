// Records of the behaviour, pattern, shader, audio and music, multiplayer, gamepad, purchase
// and video statement kinds.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "veltocore/ast/block.hpp"
#include "veltocore/ast/box.hpp"
#include "veltocore/ast/expr.hpp"
#include "veltocore/ast/fields.hpp"
#include "veltocore/ast/name.hpp"
#include "veltocore/ast/param_records.hpp"

namespace velto::ast {

// ---- shader definitions

VELTO_AST_ENUM(ShaderParamType, Number, Color, Image)
VELTO_AST_ENUM(ShaderOp, Add, Sub, Mul, Div)
VELTO_AST_ENUM(ShaderBuiltin, Image, Uv, Screen, ScreenSize, Time, Tick)
VELTO_AST_ENUM(ShaderFunc, Rgba, Rgb, Sin, Cos, Abs, Min, Max, Clamp, Floor, Fract, Mix, Sample, Px,
               Vec2, Vec3, Vec4, Length, Normalize, Dot, Pow, Sqrt, Step, Smoothstep, Owntexture,
               Rnd)

// An expression of the shader language; * and / bind tighter than + and -, as in BASIC.
struct ShaderExpr {
    // Number literals are already converted to double here, so the written form is not kept.
    struct Const {
        double value = 0.0;
    };
    struct Builtin {
        ShaderBuiltin which = ShaderBuiltin::Image;
    };
    struct Ident {
        Name name;
    };
    struct Swizzle {
        // Boxed because ShaderExpr is still incomplete at this point and a struct cannot contain
        // itself by value. The same holds for the operands of Arith and Negate.
        Box<ShaderExpr> base;
        std::string components;  // one to four of r g b a x y z w, lower case
    };
    // Precedence lives in the shape of the tree. 1 + 2 * 3 is an Add whose right side is the Mul
    // of 2 and 3, while (1 + 2) * 3 is a Mul whose left side is the Add. There is no node for
    // parentheses, so text printed from the tree has to put them back where the shape needs them.
    struct Arith {
        ShaderOp op = ShaderOp::Add;
        Box<ShaderExpr> left;
        Box<ShaderExpr> right;
    };
    struct FuncCall {
        ShaderFunc func = ShaderFunc::Rgba;
        // The number of arguments is not tied to func by the type. A vector may hold the still
        // incomplete ShaderExpr, so no Box is needed here.
        std::vector<ShaderExpr> args;
    };
    struct Negate {
        Box<ShaderExpr> operand;
    };
    std::variant<Const, Builtin, Ident, Swizzle, Arith, FuncCall, Negate> node;
};
// Not a record with a field list: the line-map walk enters it through node and does not see the
// two position members. They need no rewrite, because the offset is relative. If the SHADER line
// moves from 140 in the preprocessed text to 40 in its file, a statement with offset 3 moves from
// 143 to 43 by itself.
struct ShaderStmt {
    struct SetColor {
        ShaderExpr value;
    };
    struct Assign {
        Name name;
        ShaderExpr value;
    };
    std::variant<SetColor, Assign> node;
    // Lines after the SHADER line (the block's lines come from one file) and the column, for
    // messages.
    std::uint32_t line_offset = 0;
    std::uint32_t column = 0;
};
struct ShaderDefault {
    // First alternative, so a ShaderParam whose default is never filled in has None.
    struct None {};
    struct Number {
        double value = 0.0;
    };
    struct Color {
        double red = 0.0;
        double green = 0.0;
        double blue = 0.0;
        // Starts at 1.0 while the other components start at 0.0, so a color given by three
        // components has an alpha of 1.
        double alpha = 1.0;
    };
    std::variant<None, Number, Color> node;
};
// One USE line; the type and the default are not checked against each other.
struct ShaderParam {
    Name name;
    ShaderParamType kind = ShaderParamType::Number;
    // Readers have to look at the active alternative and not infer it from kind: a Number
    // parameter can arrive here with a Color default.
    ShaderDefault default_value;
    std::uint32_t line_offset = 0;  // as a statement's
    std::uint32_t column = 0;
};
struct ShaderDef {
    // An expression, whereas parameters and assigned variables inside the shader are a Name.
    Expr name;
    std::vector<ShaderParam> params;
    std::vector<ShaderStmt> statements;  // the WHEN DRAWING block; empty without one
};

// ---- behaviour commands

// The operand of a behaviour command: fixed, randomised, or a parameter with its default.
struct VariantExpr {
    struct Fixed {
        Expr value;
    };
    // The three operands are kept as written and no random value is drawn while the tree is built,
    // so one tree can give different values on each use.
    struct Variance {
        Expr base;
        Expr low;
        Expr high;
    };
    // Separate from Variance, so a switch over the alternatives must treat the integer form by
    // itself; nonzero exists only here.
    struct VarianceInt {
        bool nonzero = false;
        Expr base;
        Expr low;
        Expr high;
    };
    struct ParamRef {
        Name name;
        // Each reference carries its own default, so two references to one name can disagree.
        // BehaviorBlock::params settles on the first.
        Expr default_value;
    };
    std::variant<Fixed, Variance, VarianceInt, ParamRef> node;
};
using OptVariant = OptBox<VariantExpr>;

// A frame list can mix single frames and ranges. 1, 4 to 7 gives two entries: start 1 without an
// end, then start 4 with end 7. The number of entries is therefore not the number of frames.
struct AnimateFrame {
    Expr start;
    OptExpr end;  // present for a "to" range
};
struct OrbitCenter {
    struct Point {
        Expr center_x;
        Expr center_y;
    };
    struct Sprite {
        Expr center_sprite;
    };
    std::variant<Point, Sprite> node;
};

// One command of a behavior block. build_behavior_command returns it in an optional and gives
// nothing for a rule that is not a command, so callers must test the result. Operands typed
// VariantExpr can be fixed, randomised or a parameter; those typed Expr cannot.
struct BehaviorCommand {
    struct Animate {
        Expr image;
        std::vector<AnimateFrame> frames;
        std::vector<Expr> events_on;
        VariantExpr framerate;
    };
    struct BMove {
        // Each axis has its own flag, so a move can be absolute in x and relative in y at the same
        // time.
        bool absolute_x = false;
        bool absolute_y = false;
        VariantExpr x;
        VariantExpr y;
    };
    struct BVelocity {
        VariantExpr vx;
        VariantExpr vy;
    };
    struct BAcceleration {
        VariantExpr dx;
        VariantExpr dy;
    };
    struct BImpulse {
        VariantExpr ix;
        VariantExpr iy;
    };
    struct BStop {};
    struct BBounce {
        VariantExpr x_restitution;
        VariantExpr y_restitution;
    };
    struct BFriction {
        VariantExpr x_friction;
        VariantExpr y_friction;
    };
    struct Path {
        bool absolute = false;
        std::vector<ExprPair> points;
        // A plain string and not a VariantExpr::ParamRef, so it carries no default expression. The
        // type does not prevent points from being filled as well.
        std::optional<std::string> points_param;
        OptVariant speed;
        // loop and pingpong are independent flags; the record itself does not make one exclude the
        // other.
        bool loop = false;
        bool pingpong = false;
        // Separate from speed, and either can be absent without the other.
        OptVariant seek_first_speed;
    };
    struct BAlpha {
        VariantExpr from;
        VariantExpr to;
        VariantExpr duration;
        bool loop = false;
    };
    struct BScale {
        VariantExpr from_x;
        VariantExpr from_y;
        VariantExpr to_x;
        VariantExpr to_y;
        VariantExpr duration;
        bool loop = false;
    };
    struct BRotate {
        // Optional here, while BAlpha and BScale always carry their start values, so code shared
        // between the three has to handle a missing start.
        OptVariant from;
        VariantExpr to;
        VariantExpr duration;
        // Plain expressions, so unlike the operands of BOrigin these two cannot be randomised or
        // refer to a parameter through a VariantExpr.
        OptBox<ExprPair> origin;
        bool loop = false;
    };
    struct BOrigin {
        VariantExpr x;
        VariantExpr y;
    };
    struct BFlipX {
        bool on = false;
    };
    struct BFlipY {
        bool on = false;
    };
    struct BFollow {
        Expr target;
        VariantExpr distance;
        OptVariant speed;
        OptVariant seek_first_speed;
    };
    struct BOrbit {
        // Either a point or a sprite. Only the alternative in node tells which, so it has to be
        // examined before any coordinate is read.
        OrbitCenter center;
        VariantExpr distance;
        OptVariant start_angle;
        OptVariant speed;
        bool clockwise = false;
        OptVariant decay;
        OptVariant seek_first_speed;
    };
    struct BOscillate {
        VariantExpr amp_x;
        VariantExpr amp_y;
        OptVariant speed;
        OptVariant decay;
        OptVariant phase;
        bool persistent = false;
    };
    struct BShake {
        VariantExpr amplitude;
    };
    struct BBlink {
        VariantExpr rate;
    };
    struct BImage {
        Expr image;
        OptExpr frame;
    };
    struct BShader {
        Expr shader;
        // This name and the three operands after it can each be missing on its own. Code that
        // animates a shader parameter must test all four and not take one as proof of the others.
        std::optional<Name> param_name;
        OptVariant from;
        OptVariant to;
        OptVariant duration;
        bool loop = false;
    };
    // A new command needs its struct here and a field list below. The line-map walk is
    // instantiated for each alternative, so one without a list fails to compile there.
    std::variant<Animate, BMove, BVelocity, BAcceleration, BImpulse, BStop, BBounce, BFriction,
                 Path, BAlpha, BScale, BRotate, BOrigin, BFlipX, BFlipY, BFollow, BOrbit,
                 BOscillate, BShake, BBlink, BImage, BShader>
        node;
};

// ---- behaviour and pattern definitions

struct BehaviorBlock {
    Expr name;
    std::vector<Expr> includes;  // always empty for a named block
    std::vector<BehaviorCommand> commands;
    // Gathered by collect_param_refs, which keeps one entry per name in scan order. If the
    // commands refer to speed with default 2 and later with default 5, there is one entry, with 2.
    // Commands changed after this list is built leave it out of date.
    std::vector<BehaviorParam> params;  // every parameter the commands reference, with default
};
struct BehaviorDef {
    // One statement can define several blocks, so code that handles a definition has to loop and
    // not take the first block alone.
    std::vector<BehaviorBlock> behaviors;
};

struct PatternCommand {
    struct Show {};
    struct Hide {};
    struct Disable {};
    struct Solid {};
    struct Ghost {};
    struct Fade {
        // Optional, so a Fade without a speed is a valid form that readers have to expect.
        OptExpr speed;
    };
    struct Retag {
        Expr tag;
    };
    struct GotoPattern {
        Expr name;
    };
    struct BEvent {
        Expr handler;
        // False unless the builder sets it, so the plain form needs no extra work.
        bool sync = false;
    };
    std::variant<Show, Hide, Disable, Solid, Ghost, Fade, Retag, GotoPattern, BEvent> node;
};
// How a behaviour step ends.
struct StepModeExpr {
    struct Duration {
        Expr ticks;
    };
    struct When {
        Expr condition;
    };
    // Holds both endings at once. Code that handles only Duration and When would miss steps that
    // carry a tick count together with a condition.
    struct DurationWhen {
        Expr ticks;
        Expr condition;
    };
    std::variant<Duration, When, DurationWhen> node;
};
struct PatternStep {
    struct WaitForStep {
        Expr condition;
        // Without a timeout the condition is the only thing the record gives to end the wait.
        OptExpr timeout;
    };
    struct CommandStep {
        PatternCommand cmd;
        // Absent for a command that is not tied to a condition; this must not be read as a
        // condition that is false.
        OptExpr when_condition;
    };
    struct BehaviorStep {
        Expr name;
        // Absent when the step names a behavior without saying how it ends. This is a fourth case
        // next to the three in StepModeExpr.
        OptBox<StepModeExpr> mode;
    };
    std::variant<WaitForStep, CommandStep, BehaviorStep> node;
};
struct PatternDef {
    Expr name;
    std::vector<Expr> includes;
    bool is_loop = false;
    // The order is part of the meaning: a WaitForStep separates what stands before it from what
    // follows.
    std::vector<PatternStep> steps;
};

// ---- audio and music

struct LoadWav {
    // A record like this can be built by position with two_operands, so the members follow the
    // order of the operands. Swapping them would still compile, since both are expressions, and
    // would exchange the two values.
    Expr file;
    Expr handle;
};
struct LoadMp3 {
    Expr file;
    Expr handle;
};
struct PlayWav {
    Expr handle;
    // An expression, so the value is not known from the tree. PlayMusic and PlayVideo hold their
    // loop setting as a bool that is.
    OptExpr loop;
    OptExpr volume;
    OptBox<ExprPair> at;
};
struct PlayMp3 {
    Expr handle;
    OptExpr loop;
    OptExpr volume;
    std::vector<Expr> cues;  // seconds from the start, from EVENTSON
};
struct FadeMp3 {
    Expr handle;
    // False stands for a fade in; the direction is always one of the two, with no third state.
    bool fade_out = false;
    Expr duration;
};
struct StopWav {
    // Can be absent, so the handle must be tested before it is evaluated.
    OptExpr handle;
};
struct StopMp3 {
    OptExpr handle;
};
struct Play {
    Expr mml;
    bool background = false;
};
struct Sound {
    Expr frequency;
    // A duration of 9.1 is half a second, and 18.2 is one second. Passing milliseconds here would
    // give far too long a tone.
    Expr duration;  // clock ticks, 18.2 to the second
};
struct Beep {};
struct StopPlay {};
struct PlayMusic {
    Expr song;
    std::optional<bool> loop;  // absent keeps the song's own setting
};
struct StopMusic {};
struct PauseMusic {};
struct ResumeMusic {};
struct FadeMusic {
    Expr song;
    bool fade_out = false;
    Expr duration;
};
struct SetInstrumentWav {
    Expr instrument;
    OptExpr layer;
    Expr handle;
    OptExpr base_pitch;
    // A pair of values, not a flag as in PlayVideo; absence is what says that no loop was given.
    OptBox<ExprPair> loop;
};
struct InstrumentMode {
    Expr mode;
};

// ---- multiplayer, gamepad and purchases

// The block's data lists, each field as its name and its type's name as written; they configure
// the room of a networked run (the tree's dump leaves them out). The other items are checked by
// the grammar and not kept.
struct VeltonetField {
    std::string name;
    std::string type;
};
// Its field list is empty, so generic walks over the tree see neither vector. VeltonetField has no
// list and no node member; naming the vectors in the list would stop the line-map walk from
// compiling until it gets one.
struct Veltonet {
    std::vector<VeltonetField> player_data;
    std::vector<VeltonetField> host_data;
};
struct Sync {};
struct CallPlayer {
    // The routine is a Name while the id is plain text, so neither is an expression and both can
    // be read from the tree without running the program.
    Name routine;
    std::string id;
};
struct CallHost {
    Name routine;
    std::string id;
};
struct StopPlayer {
    std::string id;
};
struct StopHost {
    std::string id;
};
struct GamepadOn {};
struct GamepadOff {};
struct GamepadMap {
    Expr button;
    Expr key;
};
struct GamepadSetImage {
    Expr button;
    Expr image;
};
struct GamepadAlpha {
    Expr alpha;
};
struct GamepadReset {};
struct GamepadPhysicalOn {};
struct GamepadPhysicalOff {};
struct GamepadDpadJoystick {};
struct GamepadDpadButtons {};
struct GamepadDpadDrag {};
// One record for two grammar rules: build_gamepad_button_on and build_gamepad_button_off both
// produce it, and enabled keeps which rule matched. Left at its default, the flag means off.
struct GamepadButton {
    Expr button;
    bool enabled = false;
};
struct GamepadButtonAt {
    Expr button;
    Expr x;
    Expr y;
};
struct ForPurchase {
    // Holds nested statements. As with any Block in a record, its place in the field list is what
    // lets the line-map rewrite reach them.
    Block body;
};
struct PurchaseNew {
    Expr product;
};
struct PurchaseRestore {};
struct PurchaseLogin {};
struct PurchaseLogout {};

// ---- video

struct LoadVideo {
    Expr path;
    Expr name;
};
struct PlayVideo {
    Expr name;
    // Absent means that no layer was named, which readers must keep apart from a layer given as 0.
    OptExpr layer;
    bool loop = false;
    bool mute = false;
};
struct PauseVideo {
    Expr name;
};
struct ResumeVideo {
    Expr name;
};
struct StopVideo {
    Expr name;
};
struct SeekVideo {
    Expr name;
    Expr position;  // seconds
};
struct WaitVideo {
    Expr name;
};

// Position members are left out of these lists on purpose, as in ShaderParam, where line_offset
// and column are missing. Wrappers such as ShaderExpr, VariantExpr and BehaviorCommand have no
// entry, because the walk enters them through node. Giving a wrapper a list would make it a
// record, and the walk would then follow only the names in that list.
VELTO_AST_FIELDS(ShaderExpr::Const, value)
VELTO_AST_FIELDS(ShaderExpr::Builtin, which)
VELTO_AST_FIELDS(ShaderExpr::Ident, name)
VELTO_AST_FIELDS(ShaderExpr::Swizzle, base, components)
VELTO_AST_FIELDS(ShaderExpr::Arith, op, left, right)
VELTO_AST_FIELDS(ShaderExpr::FuncCall, func, args)
VELTO_AST_FIELDS(ShaderExpr::Negate, operand)
VELTO_AST_FIELDS(ShaderStmt::SetColor, value)
VELTO_AST_FIELDS(ShaderStmt::Assign, name, value)
VELTO_AST_FIELDS(ShaderDefault::None)
VELTO_AST_FIELDS(ShaderDefault::Number, value)
VELTO_AST_FIELDS(ShaderDefault::Color, red, green, blue, alpha)
VELTO_AST_FIELDS(ShaderParam, name, kind, default_value)
VELTO_AST_FIELDS(ShaderDef, name, params, statements)
VELTO_AST_FIELDS(VariantExpr::Fixed, value)
VELTO_AST_FIELDS(VariantExpr::Variance, base, low, high)
VELTO_AST_FIELDS(VariantExpr::VarianceInt, nonzero, base, low, high)
VELTO_AST_FIELDS(VariantExpr::ParamRef, name, default_value)
VELTO_AST_FIELDS(AnimateFrame, start, end)
VELTO_AST_FIELDS(OrbitCenter::Point, center_x, center_y)
VELTO_AST_FIELDS(OrbitCenter::Sprite, center_sprite)
VELTO_AST_FIELDS(BehaviorCommand::Animate, image, frames, events_on, framerate)
VELTO_AST_FIELDS(BehaviorCommand::BMove, absolute_x, absolute_y, x, y)
VELTO_AST_FIELDS(BehaviorCommand::BVelocity, vx, vy)
VELTO_AST_FIELDS(BehaviorCommand::BAcceleration, dx, dy)
VELTO_AST_FIELDS(BehaviorCommand::BImpulse, ix, iy)
VELTO_AST_FIELDS(BehaviorCommand::BStop)
VELTO_AST_FIELDS(BehaviorCommand::BBounce, x_restitution, y_restitution)
VELTO_AST_FIELDS(BehaviorCommand::BFriction, x_friction, y_friction)
VELTO_AST_FIELDS(BehaviorCommand::Path, absolute, points, points_param, speed, loop, pingpong,
                 seek_first_speed)
VELTO_AST_FIELDS(BehaviorCommand::BAlpha, from, to, duration, loop)
VELTO_AST_FIELDS(BehaviorCommand::BScale, from_x, from_y, to_x, to_y, duration, loop)
VELTO_AST_FIELDS(BehaviorCommand::BRotate, from, to, duration, origin, loop)
VELTO_AST_FIELDS(BehaviorCommand::BOrigin, x, y)
VELTO_AST_FIELDS(BehaviorCommand::BFlipX, on)
VELTO_AST_FIELDS(BehaviorCommand::BFlipY, on)
VELTO_AST_FIELDS(BehaviorCommand::BFollow, target, distance, speed, seek_first_speed)
VELTO_AST_FIELDS(BehaviorCommand::BOrbit, center, distance, start_angle, speed, clockwise, decay,
                 seek_first_speed)
VELTO_AST_FIELDS(BehaviorCommand::BOscillate, amp_x, amp_y, speed, decay, phase, persistent)
VELTO_AST_FIELDS(BehaviorCommand::BShake, amplitude)
VELTO_AST_FIELDS(BehaviorCommand::BBlink, rate)
VELTO_AST_FIELDS(BehaviorCommand::BImage, image, frame)
VELTO_AST_FIELDS(BehaviorCommand::BShader, shader, param_name, from, to, duration, loop)
VELTO_AST_FIELDS(BehaviorBlock, name, includes, commands, params)
VELTO_AST_FIELDS(BehaviorDef, behaviors)
VELTO_AST_FIELDS(PatternCommand::Show)
VELTO_AST_FIELDS(PatternCommand::Hide)
VELTO_AST_FIELDS(PatternCommand::Disable)
VELTO_AST_FIELDS(PatternCommand::Solid)
VELTO_AST_FIELDS(PatternCommand::Ghost)
VELTO_AST_FIELDS(PatternCommand::Fade, speed)
VELTO_AST_FIELDS(PatternCommand::Retag, tag)
VELTO_AST_FIELDS(PatternCommand::GotoPattern, name)
VELTO_AST_FIELDS(PatternCommand::BEvent, handler, sync)
VELTO_AST_FIELDS(StepModeExpr::Duration, ticks)
VELTO_AST_FIELDS(StepModeExpr::When, condition)
VELTO_AST_FIELDS(StepModeExpr::DurationWhen, ticks, condition)
VELTO_AST_FIELDS(PatternStep::WaitForStep, condition, timeout)
VELTO_AST_FIELDS(PatternStep::CommandStep, cmd, when_condition)
VELTO_AST_FIELDS(PatternStep::BehaviorStep, name, mode)
VELTO_AST_FIELDS(PatternDef, name, includes, is_loop, steps)
VELTO_AST_FIELDS(LoadWav, file, handle)
VELTO_AST_FIELDS(LoadMp3, file, handle)
VELTO_AST_FIELDS(PlayWav, handle, loop, volume, at)
VELTO_AST_FIELDS(PlayMp3, handle, loop, volume, cues)
VELTO_AST_FIELDS(FadeMp3, handle, fade_out, duration)
VELTO_AST_FIELDS(StopWav, handle)
VELTO_AST_FIELDS(StopMp3, handle)
VELTO_AST_FIELDS(Play, mml, background)
VELTO_AST_FIELDS(Sound, frequency, duration)
VELTO_AST_FIELDS(Beep)
VELTO_AST_FIELDS(StopPlay)
VELTO_AST_FIELDS(PlayMusic, song, loop)
VELTO_AST_FIELDS(StopMusic)
VELTO_AST_FIELDS(PauseMusic)
VELTO_AST_FIELDS(ResumeMusic)
VELTO_AST_FIELDS(FadeMusic, song, fade_out, duration)
VELTO_AST_FIELDS(SetInstrumentWav, instrument, layer, handle, base_pitch, loop)
VELTO_AST_FIELDS(InstrumentMode, mode)
VELTO_AST_FIELDS(Veltonet)
VELTO_AST_FIELDS(Sync)
VELTO_AST_FIELDS(CallPlayer, routine, id)
VELTO_AST_FIELDS(CallHost, routine, id)
VELTO_AST_FIELDS(StopPlayer, id)
VELTO_AST_FIELDS(StopHost, id)
VELTO_AST_FIELDS(GamepadOn)
VELTO_AST_FIELDS(GamepadOff)
VELTO_AST_FIELDS(GamepadMap, button, key)
VELTO_AST_FIELDS(GamepadSetImage, button, image)
VELTO_AST_FIELDS(GamepadAlpha, alpha)
VELTO_AST_FIELDS(GamepadReset)
VELTO_AST_FIELDS(GamepadPhysicalOn)
VELTO_AST_FIELDS(GamepadPhysicalOff)
VELTO_AST_FIELDS(GamepadDpadJoystick)
VELTO_AST_FIELDS(GamepadDpadButtons)
VELTO_AST_FIELDS(GamepadDpadDrag)
VELTO_AST_FIELDS(GamepadButton, button, enabled)
VELTO_AST_FIELDS(GamepadButtonAt, button, x, y)
VELTO_AST_FIELDS(ForPurchase, body)
VELTO_AST_FIELDS(PurchaseNew, product)
VELTO_AST_FIELDS(PurchaseRestore)
VELTO_AST_FIELDS(PurchaseLogin)
VELTO_AST_FIELDS(PurchaseLogout)
VELTO_AST_FIELDS(LoadVideo, path, name)
VELTO_AST_FIELDS(PlayVideo, name, layer, loop, mute)
VELTO_AST_FIELDS(PauseVideo, name)
VELTO_AST_FIELDS(ResumeVideo, name)
VELTO_AST_FIELDS(StopVideo, name)
VELTO_AST_FIELDS(SeekVideo, name, position)
VELTO_AST_FIELDS(WaitVideo, name)

}  // namespace velto::ast
