# The grammar is data: the *.peg files, concatenated in file-name order, hold every rule in
# rule-number order. velto_pegc (tools/pegc) checks them against rule_names.txt and generates the
# Rule enumeration and the recognizers into the build tree.
set(VELTO_GRAMMAR_DIR ${CMAKE_CURRENT_SOURCE_DIR}/grammar)
set(VELTO_GRAMMAR_OUT ${CMAKE_BINARY_DIR}/generated/veltocore/grammar)
file(GLOB velto_grammar_files CONFIGURE_DEPENDS ${VELTO_GRAMMAR_DIR}/*.peg)
list(SORT velto_grammar_files)

# Every statement family has its rules, so a placeholder left in the grammar is refused.
option(VELTO_GRAMMAR_NO_PLACEHOLDERS "Refuse placeholder rules in the grammar" ON)
# Rules that a nested construct reaches through more than one alternative at the same place are
# memoised, so that each level is parsed once: a "(" is tried as a range, a coordinate and a
# parenthesised expression, and in a shader as a swizzle base and a plain term. The nesting test
# (tests/veltocore/grammar/nesting_test.cpp) counts the work of every expression family.
set(velto_pegc_flags --memo expression --memo shader_expr)
if(VELTO_GRAMMAR_NO_PLACEHOLDERS)
  list(APPEND velto_pegc_flags --no-placeholders)
endif()

add_custom_command(
  OUTPUT ${VELTO_GRAMMAR_OUT}/rule.hpp ${VELTO_GRAMMAR_OUT}/rules.cpp
  COMMAND ${CMAKE_COMMAND} -E make_directory ${VELTO_GRAMMAR_OUT}
  COMMAND velto_pegc --names ${VELTO_GRAMMAR_DIR}/rule_names.txt
          --header ${VELTO_GRAMMAR_OUT}/rule.hpp --source ${VELTO_GRAMMAR_OUT}/rules.cpp
          ${velto_pegc_flags} ${velto_grammar_files}
  DEPENDS velto_pegc ${velto_grammar_files} ${VELTO_GRAMMAR_DIR}/rule_names.txt
  COMMENT "Generating the grammar's recognizers"
  VERBATIM)

target_sources(veltocore PRIVATE ${VELTO_GRAMMAR_OUT}/rules.cpp ${VELTO_GRAMMAR_OUT}/rule.hpp)
target_include_directories(veltocore PUBLIC ${CMAKE_BINARY_DIR}/generated)
