// Assignments and declarations: targets, DIM and REDIM, CONST, ERASE, SWAP, PUSH, QUEUE, TYPE
// and NAMESPACE.
#include <gtest/gtest.h>

#include "statement_cases.hpp"
#include "veltocore/ast/core_builders.hpp"

namespace velto::ast {
namespace {

using testing::expect_trees;
using testing::TreeCase;

// Each postfix step wraps what stands to its left. For "grid(i).hp" the variable GRID goes into a
// Subscript, and that into a Member, so the outermost node is the last step applied. In "&ref.x"
// the Deref is innermost: the reference is followed before the member is taken. Member names here
// are upper-cased, unlike those in expressions.
TEST(DeclarationsBuilder, AssignmentTargetsNestFromTheInsideOut) {
    // The first "=" assigns and a later one compares, so "a = b = c" stores the result of B = C in
    // A. An empty index list is legal and still makes a Subscript, with its indices left out of
    // the text.
    const TreeCase cases[] = {
        {"x = 5", "Assignment{target=Variable{name=X}, value=5}"},
        {"a(1, 2) = 3",
         "Assignment{target=Subscript{base=Variable{name=A}, indices=[1, 2]}, value=3}"},
        {"a() = 1", "Assignment{target=Subscript{base=Variable{name=A}}, value=1}"},
        {"p.name = 1", "Assignment{target=Member{base=Variable{name=P}, member=NAME}, value=1}"},
        {"grid(i).hp = 2",
         "Assignment{target=Member{base=Subscript{base=Variable{name=GRID}, indices=[I]}, "
         "member=HP}, value=2}"},
        {"&ref.x = 1", "Assignment{target=Member{base=Deref{target=REF}, member=X}, value=1}"},
        {"& p = 5", "Assignment{target=Deref{target=P}, value=5}"},
        {"a = b = c", "Assignment{target=Variable{name=A}, value=(B = C)}"},
        {"total$ = name$ + \"!\"",
         "Assignment{target=Variable{name=TOTAL$}, value=(NAME$ + \"!\")}"},
    };
    expect_trees(cases);
}

// A lone bound is stored as Size with just the number written, while "1 TO 5" is a Range with both
// ends. No lower bound is filled in for b(10). REDIM uses the same declaration nodes as DIM, so a
// change to DimDecl affects both.
TEST(DeclarationsBuilder, DimDeclaresBoundsAndTypes) {
    const TreeCase cases[] = {
        {"DIM a AS integer, b(10) AS string",
         "Dim{decls=[DimDecl{name=A, declared_type=Integer}, DimDecl{name=B, "
         "bounds=[Size{size=10}], declared_type=String}]}"},
        {"DIM m(1 TO 5, 0 TO 3) AS integer",
         "Dim{decls=[DimDecl{name=M, bounds=[Range{lower=1, upper=5}, Range{lower=0, upper=3}], "
         "declared_type=Integer}]}"},
        {"REDIM numbers(20) AS integer",
         "Redim{decls=[DimDecl{name=NUMBERS, bounds=[Size{size=20}], declared_type=Integer}]}"},
        {"DIM p AS PlayerType", "Dim{decls=[DimDecl{name=P, declared_type=Object}]}"},
        {"dim q(n + 1) as Coordinate",
         "Dim{decls=[DimDecl{name=Q, bounds=[Size{size=(N + 1)}], declared_type=Coord}]}"},
    };
    expect_trees(cases);
}

// The lookup ignores case and sends a word it does not know to Object. That is how names of user
// types work, but it also means "int" is not Integer and raises no error here.
TEST(DeclarationsBuilder, TypeWordsMapToDeclaredTypes) {
    const struct {
        std::string_view word;
        DeclaredType type;
    } cases[] = {
        {"integer", DeclaredType::Integer}, {"LONG", DeclaredType::Long},
        {"Float", DeclaredType::Float},     {"double", DeclaredType::Double},
        {"single", DeclaredType::Single},   {"String", DeclaredType::String},
        {"STRING", DeclaredType::String},   {"bool", DeclaredType::Bool},
        {"boolean", DeclaredType::Bool},    {"mutation", DeclaredType::Mutation},
        {"coord", DeclaredType::Coord},     {"coordinate", DeclaredType::Coord},
        {"object", DeclaredType::Object},   {"variant", DeclaredType::Object},
        {"int", DeclaredType::Object},      {"PlayerType", DeclaredType::Object},
    };
    // The word is streamed into the message because each row fails at the same source line, and
    // the enum value alone would not tell which spelling was at fault.
    for (const auto& c : cases) EXPECT_EQ(parse_declared_type(c.word), c.type) << c.word;
}

// The "$" suffix is part of the name and is kept when it is upper-cased. A TYPE shows its name
// alone in the printed tree, so this row does not check how its fields are stored.
TEST(DeclarationsBuilder, SmallDeclarationsKeepUpperCasedNames) {
    const TreeCase cases[] = {
        {"CONST GAME_TITLE$ = \"Quest\"", "Const{name=GAME_TITLE$, value=\"Quest\"}"},
        {"const max = 10 * 2", "Const{name=MAX, value=(10 * 2)}"},
        {"ERASE a, b", "Erase{names=[A, B]}"},
        {"SWAP x, y", "Swap{first=X, second=Y}"},
        {"PUSH stack, 1 + 2", "Push{array=STACK, value=(1 + 2)}"},
        {"QUEUE jobs, \"a\"", "Queue{array=JOBS, value=\"a\"}"},
        {"TYPE PlayerType\n  name AS string\n  hp AS integer\n  pos AS coord\nEND TYPE",
         "TypeDef{name=PLAYERTYPE}"},
    };
    expect_trees(cases);
}

TEST(DeclarationsBuilder, NamespaceHoldsItsBody) {
    // The parameter v carries no marker and comes out with by_ref=true, so passing by reference is
    // the default. The function sits in the namespace body under its own name, CLAMP, with no
    // UTILS prefix added.
    EXPECT_EQ(testing::built_one("NAMESPACE Utils\nFUNCTION Clamp(v)\nRETURN v\nEND FUNCTION\n"
                                 "END NAMESPACE"),
              "Namespace{name=UTILS, body=[FunctionDef{name=CLAMP, params=[Param{name=V, "
              "by_ref=true}], body=[Return{value=V}]}]}");
}

}  // namespace
}  // namespace velto::ast
