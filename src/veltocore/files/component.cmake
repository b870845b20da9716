# Files and carts: carts are decrypted and checked with OpenSSL (AES-256-GCM, HKDF-SHA256,
# SHA-256; opened on first use by veltocache/openssl_on_demand.cpp), decompressed with zstd
# (opened on first use by zstd_on_demand.cpp) and described by a JSON manifest.
find_package(OpenSSL REQUIRED COMPONENTS Crypto)
find_package(PkgConfig REQUIRED)
pkg_check_modules(VELTO_FILES_ZSTD REQUIRED IMPORTED_TARGET libzstd)
find_package(nlohmann_json 3.10 REQUIRED)
target_include_directories(veltocore SYSTEM PRIVATE ${VELTO_FILES_ZSTD_INCLUDE_DIRS})
target_link_libraries(veltocore PRIVATE nlohmann_json::nlohmann_json)
