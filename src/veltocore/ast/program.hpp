// The program tree: what the interpreter runs, built once from the parse tree and read, never
// changed, by the interpreter threads, the debugger and the trace. A Program is a Block of
// Statements; each Statement holds one of 170 kinds (StatementKind::index() is the kind number)
// and its source position. Expressions are Expr (expr.hpp). Build one with build_program
// (build.hpp).
//
// Adding a statement kind:
//   1. Declare its record in the family's *_records.hpp and list its fields right below with
//      VELTO_AST_FIELDS(Kind, field...) (that gives it its printed form and the line-map walk).
//   2. Append X(<next number>, Kind) to VELTO_STATEMENT_KINDS below; numbers are checked.
//   3. Route its rule in statement_rules.hpp: a kind without fields in
//      VELTO_FIELDLESS_STATEMENT_RULES, otherwise its builder in VELTO_BUILT_STATEMENT_RULES.
//   4. Declare its handler, `execute(const ast::Kind&, const ast::Statement&, Interpreter&)`, in
//      src/veltocore/statements/handlers.hpp and define it in the family's file there: the
//      executor's dispatch is generated from the list and fails to compile without it. Every
//      ast::visit over StatementKind (trace) fails to compile too until it handles the new kind;
//      statement_kind.cpp picks the new kind up from the list.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "veltocore/ast/block.hpp"
#include "veltocore/ast/core_records.hpp"
#include "veltocore/ast/expr.hpp"
#include "veltocore/ast/graphics_records.hpp"
#include "veltocore/ast/media_records.hpp"
#include "veltocore/ast/source_position.hpp"

namespace velto::ast {

// Every statement kind with its kind number, in kind order.
#define VELTO_STATEMENT_KINDS(X) \
    X(0, Assignment)             \
    X(1, Print)                  \
    X(2, Input)                  \
    X(3, If)                     \
    X(4, While)                  \
    X(5, DoLoop)                 \
    X(6, For)                    \
    X(7, Namespace)              \
    X(8, ForEach)                \
    X(9, SelectCase)             \
    X(10, DefineFunction)        \
    X(11, DefineSub)             \
    X(12, FunctionDef)           \
    X(13, SubDef)                \
    X(14, Return)                \
    X(15, CallBasic)             \
    X(16, CallDeref)             \
    X(17, CallTimer)             \
    X(18, CallThread)            \
    X(19, CallRender)            \
    X(20, CallEvent)             \
    X(21, StopTimer)             \
    X(22, StopThread)            \
    X(23, StopRender)            \
    X(24, Event)                 \
    X(25, SetState)              \
    X(26, Dim)                   \
    X(27, Redim)                 \
    X(28, Const)                 \
    X(29, Erase)                 \
    X(30, Swap)                  \
    X(31, Push)                  \
    X(32, Queue)                 \
    X(33, Comment)               \
    X(34, TypeDef)               \
    X(35, Pause)                 \
    X(36, Delay)                 \
    X(37, DelayUntil)            \
    X(38, Yield)                 \
    X(39, Debugger)              \
    X(40, Randomize)             \
    X(41, Cooldown)              \
    X(42, ExitFor)               \
    X(43, ExitDo)                \
    X(44, ExitWhile)             \
    X(45, ExitSub)               \
    X(46, ExitFunction)          \
    X(47, Goto)                  \
    X(48, Label)                 \
    X(49, Data)                  \
    X(50, OpenData)              \
    X(51, OpenFile)              \
    X(52, Read)                  \
    X(53, LineInput)             \
    X(54, PrintFile)             \
    X(55, Close)                 \
    X(56, Restore)               \
    X(57, SaveText)              \
    X(58, SaveJson)              \
    X(59, End)                   \
    X(60, Screen)                \
    X(61, ScreenText)            \
    X(62, Cls)                   \
    X(63, Pset)                  \
    X(64, Preset)                \
    X(65, Line)                  \
    X(66, Circle)                \
    X(67, Polygon)               \
    X(68, BeginFrame)            \
    X(69, EndFrame)              \
    X(70, Scene)                 \
    X(71, LoadImg)               \
    X(72, NewImage)              \
    X(73, AsImage)               \
    X(74, PutImage)              \
    X(75, GetImage)              \
    X(76, SetImage)              \
    X(77, TextToImage)           \
    X(78, ToSpriteSheet)         \
    X(79, CreateLayer)           \
    X(80, CreateMap)             \
    X(81, SetLayer)              \
    X(82, SetScroll)             \
    X(83, SetCursor)             \
    X(84, ResetLayers)           \
    X(85, GfxColor)              \
    X(86, GfxLocate)             \
    X(87, GfxWindow)             \
    X(88, GfxPrint)              \
    X(89, LoadFont)              \
    X(90, SetFont)               \
    X(91, FontReset)             \
    X(92, Palette)               \
    X(93, EnableSprite)          \
    X(94, DisableSprite)         \
    X(95, ReserveSprite)         \
    X(96, SetSprite)             \
    X(97, SetSpriteModifiers)    \
    X(98, MoveSprite)            \
    X(99, HideSprite)            \
    X(100, ShowSprite)           \
    X(101, SpriteReset)          \
    X(102, EmitParticle)         \
    X(103, SetSpriteTag)         \
    X(104, SetSpriteMeta)        \
    X(105, SetSpriteParent)      \
    X(106, SetSpriteBehavior)    \
    X(107, SetSpritePattern)     \
    X(108, ForSprites)           \
    X(109, ForCollisions)        \
    X(110, ForMapData)           \
    X(111, BehaviorDef)          \
    X(112, PatternDef)           \
    X(113, ShaderDef)            \
    X(114, SetSpriteShader)      \
    X(115, BoundaryAdd)          \
    X(116, BoundaryDelete)       \
    X(117, BoundaryClear)        \
    X(118, SetMutation)          \
    X(119, SetMutationPoint)     \
    X(120, Free)                 \
    X(121, LoadWav)              \
    X(122, LoadMp3)              \
    X(123, PlayWav)              \
    X(124, PlayMp3)              \
    X(125, FadeMp3)              \
    X(126, StopWav)              \
    X(127, StopMp3)              \
    X(128, Play)                 \
    X(129, Sound)                \
    X(130, Beep)                 \
    X(131, StopPlay)             \
    X(132, PlayMusic)            \
    X(133, StopMusic)            \
    X(134, PauseMusic)           \
    X(135, ResumeMusic)          \
    X(136, FadeMusic)            \
    X(137, SetInstrumentWav)     \
    X(138, InstrumentMode)       \
    X(139, Veltonet)             \
    X(140, Sync)                 \
    X(141, CallPlayer)           \
    X(142, CallHost)             \
    X(143, StopPlayer)           \
    X(144, StopHost)             \
    X(145, GamepadOn)            \
    X(146, GamepadOff)           \
    X(147, GamepadMap)           \
    X(148, GamepadSetImage)      \
    X(149, GamepadAlpha)         \
    X(150, GamepadReset)         \
    X(151, GamepadPhysicalOn)    \
    X(152, GamepadPhysicalOff)   \
    X(153, GamepadDpadJoystick)  \
    X(154, GamepadDpadButtons)   \
    X(155, GamepadDpadDrag)      \
    X(156, GamepadButton)        \
    X(157, GamepadButtonAt)      \
    X(158, ForPurchase)          \
    X(159, PurchaseNew)          \
    X(160, PurchaseRestore)      \
    X(161, PurchaseLogin)        \
    X(162, PurchaseLogout)       \
    X(163, LoadVideo)            \
    X(164, PlayVideo)            \
    X(165, PauseVideo)           \
    X(166, ResumeVideo)          \
    X(167, StopVideo)            \
    X(168, SeekVideo)            \
    X(169, WaitVideo)

inline constexpr std::size_t statement_kind_count = 170;

// The kind numbers by name, for a switch over Statement::kind.index().
#define VELTO_AST_KIND_ENUMERATOR(number, kind) kind = number,
enum class Kind : std::uint8_t { VELTO_STATEMENT_KINDS(VELTO_AST_KIND_ENUMERATOR) };
#undef VELTO_AST_KIND_ENUMERATOR

// kind_number_v<Print> == 1: the kind number of a statement record.
template <typename T>
struct KindNumber {};
#define VELTO_AST_KIND_NUMBER_OF(number, kind)       \
    template <>                                      \
    struct KindNumber<kind> {                        \
        static constexpr std::size_t value = number; \
    };
VELTO_STATEMENT_KINDS(VELTO_AST_KIND_NUMBER_OF)
#undef VELTO_AST_KIND_NUMBER_OF
template <typename T>
concept StatementRecord = requires {
    KindNumber<T>::value;
};
template <StatementRecord T>
inline constexpr std::size_t kind_number_v = KindNumber<T>::value;

// Records up to this size live inside the statement; larger ones (a few rarely used kinds with
// many operands) live on the heap behind it, so that one Statement stays three cache lines long.
inline constexpr std::size_t statement_inline_capacity = 152;
template <typename T>
inline constexpr bool stored_inline = sizeof(T) <= statement_inline_capacity &&
                                      alignof(T) <= alignof(std::max_align_t);

// One statement kind with its fields: a tagged union over the 170 records whose index is the
// kind number. It reads like std::variant (index, get_if, visit), but copy, move and
// destruction are compiled once, in statement_kind.cpp: a 170-way std::variant costs every
// translation unit that copies one about half a minute and a gigabyte of compiler memory.
class StatementKind {
  public:
    StatementKind() : StatementKind(std::in_place_type<Assignment>) {}
    template <typename T>
    requires StatementRecord<std::remove_cvref_t<T>> StatementKind(T&& record)
        : StatementKind(std::in_place_type<std::remove_cvref_t<T>>, std::forward<T>(record)) {}
    template <StatementRecord T, typename... Args>
    explicit StatementKind(std::in_place_type_t<T>, Args&&... args) : index_(kind_number_v<T>) {
        if constexpr (stored_inline<T>) {
            ::new (static_cast<void*>(storage_)) T{std::forward<Args>(args)...};
        } else {
            ::new (static_cast<void*>(storage_)) T*(new T{std::forward<Args>(args)...});
        }
    }
    StatementKind(const StatementKind& other);
    StatementKind(StatementKind&& other) noexcept;
    StatementKind& operator=(const StatementKind& other);
    StatementKind& operator=(StatementKind&& other) noexcept;
    ~StatementKind();

    [[nodiscard]] std::size_t index() const noexcept { return index_; }
    template <StatementRecord T>
    [[nodiscard]] bool holds() const noexcept {
        return index_ == kind_number_v<T>;
    }
    template <StatementRecord T>
    [[nodiscard]] T* get_if() noexcept {
        return holds<T>() ? &get<T>() : nullptr;
    }
    template <StatementRecord T>
    [[nodiscard]] const T* get_if() const noexcept {
        return holds<T>() ? &get<T>() : nullptr;
    }
    // The record, which must be of kind T.
    template <StatementRecord T>
    [[nodiscard]] T& get() noexcept {
        if constexpr (stored_inline<T>) {
            return *std::launder(reinterpret_cast<T*>(storage_));
        } else {
            return **std::launder(reinterpret_cast<T**>(storage_));
        }
    }
    template <StatementRecord T>
    [[nodiscard]] const T& get() const noexcept {
        if constexpr (stored_inline<T>) {
            return *std::launder(reinterpret_cast<const T*>(storage_));
        } else {
            return **std::launder(reinterpret_cast<T* const*>(storage_));
        }
    }

  private:
    template <StatementRecord T>
    void copy_from(const StatementKind& other);
    template <StatementRecord T>
    void move_from(StatementKind& other) noexcept;
    template <StatementRecord T>
    void destroy_as() noexcept;
    void destroy() noexcept;

    alignas(std::max_align_t) std::byte storage_[statement_inline_capacity];
    std::uint8_t index_;
};

template <StatementRecord T>
[[nodiscard]] T* get_if(StatementKind* kind) noexcept {
    return kind ? kind->get_if<T>() : nullptr;
}
template <StatementRecord T>
[[nodiscard]] const T* get_if(const StatementKind* kind) noexcept {
    return kind ? kind->get_if<T>() : nullptr;
}

// Calls visitor(record) with the record of the kind held; every kind must be handled, so a new
// kind fails to compile until each visitor takes it.
#define VELTO_AST_VISIT_CASE(number, kind) \
    case number:                           \
        return std::forward<Visitor>(visitor)(kind_value.template get<kind>());
template <typename Visitor>
decltype(auto) visit(Visitor&& visitor, StatementKind& kind_value) {
    switch (kind_value.index()) { VELTO_STATEMENT_KINDS(VELTO_AST_VISIT_CASE) }
    __builtin_unreachable();
}
template <typename Visitor>
decltype(auto) visit(Visitor&& visitor, const StatementKind& kind_value) {
    switch (kind_value.index()) { VELTO_STATEMENT_KINDS(VELTO_AST_VISIT_CASE) }
    __builtin_unreachable();
}
#undef VELTO_AST_VISIT_CASE

struct Statement {
    StatementKind kind;
    SourcePosition position;

    [[nodiscard]] Kind kind_number() const { return static_cast<Kind>(kind.index()); }
};

// The top-level statements of one parsed text.
struct Program {
    Block statements;
};

// The kind name of a kind number ("ForEach"), or "?" past the last kind.
[[nodiscard]] std::string_view kind_name(std::size_t kind);
[[nodiscard]] inline std::string_view kind_name(const Statement& statement) {
    return kind_name(statement.kind.index());
}

// The list's numbers must count up from 0, so that each kind's number is its variant index.
namespace detail {
#define VELTO_AST_KIND_NUMBER(number, kind) number,
inline constexpr std::size_t statement_kind_numbers[] = {
    VELTO_STATEMENT_KINDS(VELTO_AST_KIND_NUMBER)};
#undef VELTO_AST_KIND_NUMBER
}  // namespace detail
static_assert(detail::counts_up(detail::statement_kind_numbers, statement_kind_count),
              "statement kind numbers must count up from 0");
#define VELTO_AST_CHECK_STATEMENT_KIND(number, kind) \
    static_assert(Record<kind>, "statement kind " #kind " has no field list");
VELTO_STATEMENT_KINDS(VELTO_AST_CHECK_STATEMENT_KIND)
#undef VELTO_AST_CHECK_STATEMENT_KIND

static_assert(sizeof(Statement) <= 192, "a statement should stay three cache lines long");

}  // namespace velto::ast
