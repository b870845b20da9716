# Graphics on the interpreter side: libpng encodes Aseprite sprite sheets, zlib inflates their
# compressed cels, nlohmann-json reads tile-map files.
find_package(PNG REQUIRED)
find_package(ZLIB REQUIRED)
find_package(nlohmann_json 3.10 REQUIRED)
target_link_libraries(veltocore PRIVATE PNG::PNG ZLIB::ZLIB nlohmann_json::nlohmann_json)
