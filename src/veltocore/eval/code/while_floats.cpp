// The float executor's instances for the passes of WHILE and DO bodies (float_executor.hpp).
#include "veltocore/eval/code/float_executor.hpp"

namespace velto::core {

// Emits three forms of BodyCode::run_floats in this unit; they share one signature and differ only
// in their third and fifth flags. The include is needed because an explicit instantiation requires
// the template's definition.
template bool BodyCode::run_floats<true, true, true, false, true, false>(const Step*&, Frame&,
                                                                         double&, double&,
                                                                         CellSeen&, Passes&) const;
// Same flags as the instance above, except that the fifth is off.
template bool BodyCode::run_floats<true, true, true, false, false, false>(const Step*&, Frame&,
                                                                          double&, double&,
                                                                          CellSeen&, Passes&) const;
// Here the third flag is off too.
template bool BodyCode::run_floats<true, true, false, false, false, false>(const Step*&, Frame&,
                                                                           double&, double&,
                                                                           CellSeen&,
                                                                           Passes&) const;

}  // namespace velto::core
