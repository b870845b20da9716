# The splash program and its logo (splash/), built into the player as byte arrays. The logo is
# drawn by tools/splash_image/make_splash_image.py.
set(velto_splash_dir ${CMAKE_CURRENT_SOURCE_DIR}/start/splash)
set(velto_splash_source ${CMAKE_CURRENT_BINARY_DIR}/splash_data.cpp)
add_custom_command(
  OUTPUT ${velto_splash_source}
  COMMAND ${CMAKE_COMMAND} -DOUT=${velto_splash_source}
          -DFILES=${velto_splash_dir}/splash.velto,${velto_splash_dir}/splash.png
          -DNAMES=kSplashSource,kSplashPng -P ${CMAKE_SOURCE_DIR}/cmake/EmbedFiles.cmake
  DEPENDS ${velto_splash_dir}/splash.velto ${velto_splash_dir}/splash.png
          ${CMAKE_SOURCE_DIR}/cmake/EmbedFiles.cmake
  COMMENT "Embedding the splash program")
target_sources(veltocore PRIVATE ${velto_splash_source})
