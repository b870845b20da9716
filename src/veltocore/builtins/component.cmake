# The builtin library: RE2 runs REGEX in linear time, nlohmann-json reads JSON text strictly.
find_package(PkgConfig REQUIRED)
pkg_check_modules(VELTO_RE2 REQUIRED IMPORTED_TARGET re2)
find_package(nlohmann_json 3.10 REQUIRED)
target_link_libraries(veltocore PRIVATE PkgConfig::VELTO_RE2 nlohmann_json::nlohmann_json)
