# The network clients speak WebSocket on standalone Asio, with TLS through OpenSSL. Asio finds
# C++20 coroutines by itself with GCC; with clang on libstdc++ (the fuzz preset) it looks only for
# the old experimental header, so they are named here for both.
find_package(OpenSSL REQUIRED)
find_package(Threads REQUIRED)
find_package(nlohmann_json 3.10 REQUIRED)
target_link_libraries(veltocore PRIVATE OpenSSL::SSL OpenSSL::Crypto Threads::Threads
                                        nlohmann_json::nlohmann_json)
set_source_files_properties(
  ${CMAKE_CURRENT_LIST_DIR}/websocket_client.cpp
  PROPERTIES COMPILE_DEFINITIONS "ASIO_STANDALONE;ASIO_NO_DEPRECATED;ASIO_HAS_CO_AWAIT=1")
