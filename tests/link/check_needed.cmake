# Fails when the executable BINARY needs a shared library of SDL, OpenGL (libepoxy included) or
# the window and sound systems they load.
execute_process(COMMAND objdump -p ${BINARY} OUTPUT_VARIABLE headers RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "objdump could not read ${BINARY}")
endif()
string(REGEX MATCHALL "NEEDED +[^\n]+" needed "${headers}")
foreach(entry IN LISTS needed)
  if(entry MATCHES "SDL|libGL|libEGL|libOpenGL|libGLX|vulkan|epoxy|X11|xcb|wayland|asound|pulse")
    message(FATAL_ERROR "${BINARY} needs a platform library: ${entry}")
  endif()
endforeach()
list(LENGTH needed count)
message(STATUS "${count} shared libraries, none of SDL or OpenGL")
