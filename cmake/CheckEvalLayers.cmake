# The layers of the interpreter (src/veltocore/eval): the tree walker (walker/) uses the
# compiled code (code/), which uses the operators (ops/) and the run's state (state/); nothing
# points back up. Run as `cmake -DEVAL_DIR=<src/veltocore/eval> -P CheckEvalLayers.cmake`; it
# fails naming every include that breaks the order.
cmake_minimum_required(VERSION 3.25)

# For each layer, the eval/ folders its files must not include.
set(forbidden_ops code state walker)
set(forbidden_state code walker)
set(forbidden_code walker)

set(broken "")
foreach(layer ops state code)
  file(GLOB_RECURSE sources "${EVAL_DIR}/${layer}/*.hpp" "${EVAL_DIR}/${layer}/*.cpp")
  foreach(source IN LISTS sources)
    file(STRINGS "${source}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
    foreach(line IN LISTS includes)
      string(REGEX REPLACE "^[^\"]*\"([^\"]*)\".*" "\\1" target "${line}")
      if(target MATCHES "^veltocore/eval/")
        string(REGEX REPLACE "^veltocore/eval/" "" target "${target}")
      elseif(target MATCHES "^\\.\\./")
        # A path relative to the file's own layer folder: ../walker/execute.hpp.
        string(REGEX REPLACE "^(\\.\\./)+" "" target "${target}")
      else()
        continue()
      endif()
      string(REGEX MATCH "^[^/]*" folder "${target}")
      # A file directly in eval/ (not yet in a layer) counts as the tree walker's.
      if(NOT target MATCHES "/")
        set(folder walker)
      endif()
      if(folder IN_LIST forbidden_${layer})
        file(RELATIVE_PATH shown "${EVAL_DIR}" "${source}")
        list(APPEND broken "${shown} includes eval/${target}")
      endif()
    endforeach()
  endforeach()
endforeach()
if(broken)
  list(JOIN broken "\n  " text)
  message(FATAL_ERROR "eval/ layers point back up:\n  ${text}")
endif()
message(STATUS "eval/ layers are in order")
