# Graphics on the interpreter side: libpng encodes Aseprite sprite sheets (built against, not
# linked: png_on_demand.cpp opens it on first use), zlib inflates their compressed cels,
# nlohmann-json reads tile-map files.
find_package(PNG REQUIRED)
find_package(ZLIB REQUIRED)
find_package(nlohmann_json 3.10 REQUIRED)
target_include_directories(veltocore SYSTEM PRIVATE ${PNG_INCLUDE_DIRS})
target_link_libraries(veltocore PRIVATE ZLIB::ZLIB nlohmann_json::nlohmann_json)
