// The precomputed names of member accesses and member targets.
#include <string>
#include <utility>

#include "veltocore/ast/builder_support.hpp"
#include "veltocore/ast/program.hpp"

namespace velto::ast {

// Builds member-access and member-target records, joining a dotted name in advance when the base
// is a plain variable and leaving that name empty for any other base.
MemberAccess make_member_access(Expr object, std::string member) {
    Name key(upper_case(member));
    Name flat;
    // Variable P with member hp gives flat P.HP. This has to run before the return, which moves
    // away the object that base points into.
    if (const auto* base = std::get_if<Variable>(&object.node))
        flat = Name(base->name.text() + "." + key.text());
    return MemberAccess{Box<Expr>(std::move(object)), std::move(member), std::move(key),
                        std::move(flat)};
}

LValue::Member make_lvalue_member(LValue base, Name member) {
    Name flat;
    if (const auto* variable = std::get_if<LValue::Variable>(&base.node))
        flat = Name(variable->name.text() + "." + member.text());
    return LValue::Member{Box<LValue>(std::move(base)), std::move(member), std::move(flat)};
}

}  // namespace velto::ast
