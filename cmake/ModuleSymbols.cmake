# Writes the linker script OUT that asks the link of the executable for every symbol of ours
# (namespace velto) that the shared module MODULE leaves undefined: the module is opened at run
# time and resolves those against the executable, so each must be there even when nothing in the
# executable itself calls it.
execute_process(COMMAND nm -D --undefined-only --format=just-symbols ${MODULE}
                OUTPUT_VARIABLE symbols RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "nm could not read ${MODULE}")
endif()
string(REGEX MATCHALL "[^\n]*5velto[^\n]*" ours "${symbols}")
list(TRANSFORM ours REPLACE "@.*$" "")
list(REMOVE_DUPLICATES ours)
list(JOIN ours "\n  " lines)
file(WRITE ${OUT} "EXTERN(\n  ${lines}\n)\n")
