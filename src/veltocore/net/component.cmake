# The network clients speak WebSocket on standalone Asio, with TLS through OpenSSL.
find_package(OpenSSL REQUIRED)
find_package(Threads REQUIRED)
target_link_libraries(veltocore PRIVATE OpenSSL::SSL OpenSSL::Crypto Threads::Threads)
set_source_files_properties(
  ${CMAKE_CURRENT_LIST_DIR}/websocket_client.cpp
  PROPERTIES COMPILE_DEFINITIONS "ASIO_STANDALONE;ASIO_NO_DEPRECATED")
find_package(nlohmann_json 3.10 REQUIRED)
target_link_libraries(veltocore PRIVATE nlohmann_json::nlohmann_json)
