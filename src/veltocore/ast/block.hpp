// The statement list type, declared ahead of the records that nest statement lists.
#pragma once

#include <vector>

namespace velto::ast {

struct Statement;
// The body of a loop, a branch, a procedure or another compound statement, in source order.
using Block = std::vector<Statement>;

}  // namespace velto::ast
