/*
 * Builds the fixed tables of commands and events that the wire-form tests walk by index. The
 * position of an entry is its kind number, so a new kind goes in at its own place and not simply
 * at the end. Behaviours have no table of their own in the tests: they travel inside the
 * DefineBehavior sample, which takes its list from the helper below. Neighbouring fields mostly
 * hold different values, so that two swapped fields show up as well as a lost one.
 */
#include "gfx_samples.hpp"

namespace velto::gfxproto::testing {
namespace {

namespace vv = variant_value;
namespace b = behavior;

// The tests count the kinds of commands but not those of behaviours, so a new behaviour has to be
// added here by hand to be covered. The order is free, because the list is compared only with its
// own decoded copy.
std::vector<BehaviorCmd> all_behaviors() {
    // These four forms of operand are spread over the operand slots below, so that the encoding of
    // a slot is tried with more than one form across the list.
    const VariantValue fixed = vv::Fixed{1.5};
    const VariantValue var = vv::Variance{2.0, -1.0, 1.0};
    // The bounds -4 and 4 differ only in sign, so a lost sign makes them equal and breaks the
    // comparison.
    const VariantValue vint = vv::VarianceInt{3.0, -4, 4, true};
    const VariantValue param = vv::ParamRef{"SPEED", 2.5};
    // Path, Orbit and Oscillate each leave one optional operand empty. That shows that an absent
    // operand arrives as absent, and not as a fixed value of 0.
    return {
        b::Animate{"HERO", {1, 2, 3}, {2}, fixed},
        b::Move{var, vint, true, false},
        b::Velocity{fixed, param},
        b::Bounce{fixed, var},
        b::Friction{var, fixed},
        b::Acceleration{vint, fixed},
        b::Impulse{param, var},
        b::Stop{},
        b::Path{{{1.5, 2.5}, {-3.0, 4.0}}, fixed, std::nullopt, true, true, false},
        b::Alpha{fixed, var, param, true},
        b::Scale{fixed, fixed, var, var, param, true},
        b::Rotate{PointF64{8, 9}, fixed, var, vint, true},
        b::FlipX{true},
        b::FlipY{true},
        b::Follow{fixed, var, param, 7},
        b::Orbit{160.0, std::nullopt, fixed, var, vint, param, fixed, 12, true},
        b::Oscillate{fixed, var, vint, std::nullopt, param, true},
        b::Shake{var},
        b::Blink{fixed},
        b::Image{"COIN", -2},
        b::Origin{fixed, vint},
        b::Shader{"glow", "intensity", fixed, var, param, true},
    };
}

}  // namespace

// Entry i has variant index i and travels as arm i + 1: CreateWindow is entry 0 and arm 1,
// Shutdown is entry 82 and arm 83. An entry out of place stops the round-trip test at its index
// check.
std::vector<GfxCommand> sample_commands() {
    // A batch inside this batch makes encoder and decoder call themselves again. The inner Pset
    // leaves its last field empty, while the Pset in the main table sets it to 4, so both states
    // of that optional are covered.
    std::vector<GfxCommand> inner = {Circle{1, 2, 3, 4, 5, 6},
                                     Batch{{Pset{1, 1, 2, std::nullopt}}}};
    // scale_to has to stay empty here. The encoder does not send it, so a value would be missing
    // after the trip and the comparison would fail.
    SpriteState state{3,           1.5f,        2.5f,        "HERO", 4,     0.5f, 90.0f,
                      Vec2F{2, 3}, Vec2F{4, 5}, Vec2F{6, 7}, true,   false, true, std::nullopt};
    SpriteState bare;  // every optional field absent
    // Differs from the id 3 of the full state, so that swapped or merged list entries are noticed.
    bare.id = 4;
    // Some values sit where a narrower or signed type would damage them: 3000000000 in Cls is
    // above the largest signed 32-bit number (2147483647), 4000000000 in RegisterMutationCoords
    // does not fit into 32 bits as a signed number, and 65535 is the largest 16-bit id. The
    // PutImage map has rows of lengths 2, 0 and 1, so row borders and the empty middle row must
    // survive. The two Polygon points each lack the optional that the other one has. EnsureGlyphs
    // carries text outside ASCII.
    return {
        CreateWindow{"Game", 320, 200, 2.0f, 2.5f, true, true},
        CreateTextWindow{80, 25, 1.5f, 2.0f, true},
        SetWindowTitle{"Title"},
        BeginFrame{},
        EndFrame{},
        LoadTexture{"HERO", "iVBORw0=", "ab12", 3},
        LoadSpriteSheet{"SHEET", "R0lG", 16, 24, "cd34", 4},
        CreateTexture{"BLANK", 64, 32, -1},
        FreeTexture{"OLD"},
        SetTextureFrameSize{"SHEET", 8, 9},
        SetRenderTarget{"CANVAS", 101},
        CreateLayer{2, 640, 480},
        SetLayer{3, 0.5f, true, false},
        SetScroll{-10, 20, 5},
        SetLayerAnimation{4, {5, 6, 7}, 120},
        FreeLayer{6},
        ResetLayers{},
        DestroyLayer{7},
        SceneSnapshot{},
        SceneRestore{},
        CreateTilemap{
            8, 10, 12, 16, 16, "TILES", {1, 0, -1, 4}, {{{1, 2}, 3, 100}}, 12.0f, true, true},
        DestroyTilemap{9},
        Pset{1, 2, 3, 4},
        Line{1, 2, 3, 4, 5, true, -1, 6},
        Circle{10, 20, 30, 40, 50, 60},
        Polygon{{{1, 2, 0.5f, std::nullopt}, {3, 4, std::nullopt, 0.25f}}, 7, 8, "TEX", 9},
        Cls{3, 4, TransitionKind::WipeY, 3000000000u, "swirl", "CANVAS"},
        PutImage{"HERO", 5, 6, 2, 0.75f, Vec2F{2, 2}, 45.0f, Vec2F{8, 8}, true, true,
                 RectI{1, 2, 3, 4}, 10, Vec2F{64, 32},
                 std::vector<std::vector<std::int32_t>>{{1, 2}, {}, {-3}}},
        GetImage{1, 2, 30, 40, "GRAB", 2},
        TextToImage{"Hello", "LABEL", "IBM BIOS", 16},
        ToSpriteSheet{"ALL", {"A", "B"}},
        EnableSprite{1},
        DisableSprite{65535},
        SetSprite{12, 1.5f, 2.5f, "", 3, 0.5f, Vec2F{2, 3}, 30.0f, true, true, 4, -5, true, true,
                  BoxF{0, 1, 2, 3}, Vec2F{32, 16}, Vec2F{4, 4}},
        MoveSprite{13, -1.5f, 2.25f},
        HideSprite{14},
        ShowSprite{15},
        SetSpriteTag{16, "enemy"},
        SetPalette{255, 1, 2, 3, 4},
        SetSpriteBehavior{17, "WALK"},
        DeleteSpriteBehavior{18, "WALK"},
        ClearSpriteBehaviors{19},
        SetSpriteAlpha{20, 0.125f},
        DefineBehavior{"EVERYTHING", all_behaviors()},
        DefinePattern{"PAT",
                      {{0, "WALK", 30, std::nullopt, 0, std::nullopt, false},
                       {2, "", std::nullopt, 60, 5, "X > 1", true}},
                      true},
        SetSpritePattern{21, "PAT"},
        DeleteSpritePattern{22},
        EmitParticle{1.5f, 2.5f, "SPARK", "fx", "PAT", 90, true},
        CreateShader{
            "wave", "fn main() {}", {{"amp", 0}, {"freq", 1}}, {{"noise", 2}}, {{"amp", 0.5f}}},
        SetSpriteShader{23, "wave", {{"amp", 1.0f}}, {{"noise", "NOISE"}}},
        UpdateSpriteShaderParams{24, {{"amp", 2.0f}, {"freq", 3.0f}}, 77},
        SetLayerShader{25, std::nullopt, {{"amp", 1.0f}}, {{"noise", "N"}}},
        UpdateLayerShaderParams{26, {{"t", 0.5f}}, 78},
        LoadFont{"Mono", "AAEAAA==", "ef56", 2},
        SetFont{"Mono", 12},
        EnsureGlyphs{"äöü", "Mono", 12},
        SetTextColor{15, -1},
        SetTextWindow{1, 2, 3, 4, 5},
        ResetTextWindow{6},
        Locate{1, 2, 3, 4, 5, 6},
        Print{"Hi", 1, 2, true, true, 30, 3, 4, 5, 6, 7, "IBM EGA 8x8", 8.0f, 15, 0},
        PrintAt{10, 20, "Score", 1, "Mono", 16.0f, 14, -1},
        SetCursor{"ARROW", 2, 3},
        AddBoundary{"wall", 0, 1, 2, 3, 4, true, true},
        DeleteBoundary{"wall"},
        ClearBoundaries{},
        SetMutationBehavior{"M", "JIGGLE", true},
        RegisterMutationCoords{"M", {{1, 2}, {-3, 4000000000LL}}},
        Batch{inner},
        SpriteStateUpdate{{state, bare}},
        VirtualGamepadVisible{true},
        GamepadMapButton{"A", "Space"},
        GamepadResetMappings{},
        PhysicalGamepadEnabled{true},
        GamepadDpadMode{"analog"},
        GamepadSetButtonImage{"B", "BTN"},
        GamepadSetAlpha{0.5f},
        GamepadSetButtonEnabled{"X", true},
        GamepadSetButtonPosition{"Y", 10.5f, 20.5f},
        StartLineInput{"Name? ", 1, 2, "_", 3, "Mono", 8.0f, 15, 0},
        CancelLineInput{},
        VideoFrame{{0, 1, 2, 255, 4, 5, 6, 255}, 2, 2, 1},
        Shutdown{},
    };
}

// The same rule of order holds here: Ready is entry 0 and arm 1, and Ack is entry 26 and arm 27,
// which gives its tag bytes 0xDA 0x01 (27 << 3 | 2 = 218).
std::vector<GfxEvent> sample_events() {
    // Used twice below, since a manifest can travel inside Ready as an optional part and also as
    // an event of its own.
    cache::CacheEntry entry{"HERO", "texture", 1234, 5678};
    // CacheManifest holds two keys, so an encoder that keeps just one map entry is caught.
    // MouseMove, MouseWheel and MutationUpdate include negative numbers to check that signs
    // survive.
    return {
        event::Ready{640, 480, true, CacheManifest{{"ab", entry}}},
        event::WindowClosed{},
        event::WindowResized{800, 600},
        event::MobileDetected{true},
        event::KeyDown{"Escape", 1, 2},
        event::KeyUp{"A", 3, 4},
        event::MouseMove{-5, 6},
        event::MouseDown{2, 7, 8},
        event::MouseUp{1, 9, 10},
        event::MouseWheel{-1, 3},
        event::TypingStarted{},
        event::TypingFinished{},
        event::TransitionStarted{3, "FADE"},
        event::TransitionFinished{4},
        event::FpsUpdate{59.5f},
        event::GamepadConnected{1},
        event::GamepadDisconnected{2},
        event::GamepadAxis{1, 3, -0.5f},
        event::GamepadButton{1, 7, true},
        event::MutationUpdate{"M", {{1, 2}, {3, -4}}},
        event::CacheManifest{{{"ab", entry}, {"cd", cache::CacheEntry{"FONT", "font", 1, 2}}}},
        event::CacheMiss{"ab"},
        event::ResourceLoaded{"HERO", 16, 32},
        event::LineInputComplete{"typed"},
        event::LineInputCancelled{},
        event::PixelsReady{99, 1, 1, {1, 2, 3, 4}},
        event::Ack{},
        event::Error{"boom", "Oh no", "Circle", "try again"},
    };
}

}  // namespace velto::gfxproto::testing
