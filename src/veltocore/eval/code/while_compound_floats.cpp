// The float executor's instance for the passes of WHILE and DO bodies whose test is looked at
// as a whole (float_executor.hpp): comparisons joined by AND and OR, or a test's own form. In a
// unit of its own, so that what these passes make in place (a copy between cells) leaves the
// other WHILE and DO passes' code as the compiler made it.
#include "veltocore/eval/code/float_executor.hpp"

namespace velto::core {

template bool BodyCode::run_floats<true, true, false, false, false, false, true>(const Step*&,
                                                                                 Frame&, double&,
                                                                                 double&, CellSeen&,
                                                                                 Passes&) const;

}  // namespace velto::core
