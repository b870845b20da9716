# The network clients speak WebSocket through WebSocket++ (header-only) on standalone Asio, with
# TLS through OpenSSL (opened on first use by veltocache/openssl_on_demand.cpp). WebSocket++ does
# not build as C++20 (its loggers and endpoint name their constructors with template arguments),
# so the one source that includes it is built as C++17; its header keeps to C++17 for that.
find_package(OpenSSL REQUIRED)
find_package(Threads REQUIRED)
find_package(nlohmann_json 3.10 REQUIRED)
find_path(VELTO_WEBSOCKETPP_INCLUDE websocketpp/client.hpp REQUIRED)
target_include_directories(veltocore SYSTEM PRIVATE ${VELTO_WEBSOCKETPP_INCLUDE})
target_link_libraries(veltocore PRIVATE Threads::Threads nlohmann_json::nlohmann_json)
set_source_files_properties(
  ${CMAKE_CURRENT_LIST_DIR}/websocket_client.cpp
  PROPERTIES COMPILE_DEFINITIONS "ASIO_STANDALONE" COMPILE_OPTIONS "-std=c++17")
