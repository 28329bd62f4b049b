# Every library comes from the distribution and is found with pkg-config,
# except mbed TLS 2.28, which Debian ships without a .pc file.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)

pkg_check_modules(LUA REQUIRED IMPORTED_TARGET lua5.3)
pkg_check_modules(LUASOCKET REQUIRED IMPORTED_TARGET lua5.3-socket lua5.3-socket-unix lua5.3-mime)
pkg_check_modules(LUACJSON REQUIRED IMPORTED_TARGET lua5.3-cjson)
pkg_check_modules(LUAFS REQUIRED IMPORTED_TARGET lua5.3-filesystem)
pkg_check_modules(CJSON REQUIRED IMPORTED_TARGET libcjson)
pkg_check_modules(ZLIB REQUIRED IMPORTED_TARGET zlib)
pkg_check_modules(PCAP REQUIRED IMPORTED_TARGET libpcap)

find_path(MBEDTLS_INCLUDE_DIR mbedtls/version.h REQUIRED)
find_library(MBEDTLS_LIB mbedtls REQUIRED)
find_library(MBEDX509_LIB mbedx509 REQUIRED)
find_library(MBEDCRYPTO_LIB mbedcrypto REQUIRED)
add_library(mbedtls_all INTERFACE)
target_include_directories(mbedtls_all INTERFACE ${MBEDTLS_INCLUDE_DIR})
target_link_libraries(mbedtls_all INTERFACE ${MBEDTLS_LIB} ${MBEDX509_LIB} ${MBEDCRYPTO_LIB})

# Lua 5.3 is built by Debian with the 5.2 compatibility switch, so the
# library carries bit32; the same switch makes lualib.h declare it.
add_library(lua_host INTERFACE)
target_compile_definitions(lua_host INTERFACE LUA_COMPAT_5_2)
target_link_libraries(lua_host INTERFACE PkgConfig::LUA)
