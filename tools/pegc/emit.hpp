// Code generation: the Rule enumeration header and the recognizer source.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "grammar_file.hpp"

namespace velto::pegc {

// rule.hpp: enum class Rule, RuleKind and the lookup functions.
std::string emit_rule_header(const std::vector<RuleDef>& rules);

// rules.cpp: one recognizer per rule over the runtime's primitives, dispatch_rule and the name
// and kind tables. Rules named in `memoised` get the exact memo of the runtime.
std::string emit_rules_source(const std::vector<RuleDef>& rules,
                              const std::set<std::string>& memoised);

}  // namespace velto::pegc
