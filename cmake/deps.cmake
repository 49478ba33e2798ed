# Third-party sources fetched by tools/fetch-deps, compiled here as static
# libraries for the current target (Windows cross build or the host).
set(KLP_DEPS_SRC ${CMAKE_SOURCE_DIR}/build/deps/src CACHE PATH "Unpacked third-party sources")
if(NOT EXISTS ${KLP_DEPS_SRC}/lua/src/lua.h)
  message(FATAL_ERROR "third-party sources missing: run tools/fetch-deps (make deps)")
endif()

# --- Lua 5.2 -------------------------------------------------------------
set(LUA_DIR ${KLP_DEPS_SRC}/lua/src)
set(LUA_CORE lapi lcode lctype ldebug ldo ldump lfunc lgc llex lmem lobject
    lopcodes lparser lstate lstring ltable ltm lundump lvm lzio)
set(LUA_LIBS lauxlib lbaselib lbitlib lcorolib ldblib liolib lmathlib loslib
    lstrlib ltablib loadlib linit)
set(LUA_SOURCES)
foreach(f ${LUA_CORE} ${LUA_LIBS})
  list(APPEND LUA_SOURCES ${LUA_DIR}/${f}.c)
endforeach()
# Debian's luaconf.h wants a multiarch header; its content only matters for
# module search paths on Unix.
set(LUA_SHIM_DIR ${CMAKE_BINARY_DIR}/lua-shim)
file(WRITE ${LUA_SHIM_DIR}/lua5.2-deb-multiarch.h
     "#define DEB_HOST_MULTIARCH \"${CMAKE_SYSTEM_PROCESSOR}\"\n")

if(CMAKE_CROSSCOMPILING)
  # Built as C++ so that a script error unwinds native destructors.
  add_library(lua STATIC ${LUA_SOURCES})
  set_source_files_properties(${LUA_SOURCES} PROPERTIES LANGUAGE CXX)
  target_compile_definitions(lua PUBLIC LUA_COMPAT_ALL)
  target_include_directories(lua SYSTEM PUBLIC ${LUA_DIR} ${LUA_SHIM_DIR})
  target_compile_options(lua PRIVATE -w)
else()
  # Script compilers for the two bytecode layouts: luac32 writes the 32-bit
  # layout (4-byte size_t) that the shipped i686 installer loads, luac64 the
  # layout of the x86_64 test host.
  foreach(bits 32 64)
    add_executable(luac${bits} ${LUA_SOURCES} ${LUA_DIR}/luac.c)
    target_compile_definitions(luac${bits} PRIVATE LUA_COMPAT_ALL LUA_USE_POSIX)
    target_include_directories(luac${bits} PRIVATE ${LUA_DIR} ${LUA_SHIM_DIR})
    target_compile_options(luac${bits} PRIVATE -w -m${bits})
    target_link_options(luac${bits} PRIVATE -m${bits} -static)
    target_link_libraries(luac${bits} PRIVATE m)
  endforeach()
  # The interpreter reads the configuration's product identity for the
  # version resources (tools/versionrc.py).
  add_executable(lua52 ${LUA_SOURCES} ${LUA_DIR}/lua.c)
  target_compile_definitions(lua52 PRIVATE LUA_COMPAT_ALL LUA_USE_POSIX)
  target_include_directories(lua52 PRIVATE ${LUA_DIR} ${LUA_SHIM_DIR})
  target_compile_options(lua52 PRIVATE -w)
  target_link_libraries(lua52 PRIVATE m)
endif()

# --- LZMA SDK 7z decoder (C) ---------------------------------------------
set(LZMA_DIR ${KLP_DEPS_SRC}/7zip/C)
set(LZMA_SOURCES)
foreach(f 7zAlloc 7zArcIn 7zBuf 7zBuf2 7zCrc 7zCrcOpt 7zDec 7zStream Alloc Bcj2
          Bra Bra86 BraIA64 CpuArch Delta Lzma2Dec LzmaDec Ppmd7 Ppmd7Dec)
  list(APPEND LZMA_SOURCES ${LZMA_DIR}/${f}.c)
endforeach()
add_library(lzmasdk STATIC ${LZMA_SOURCES})
target_include_directories(lzmasdk SYSTEM PUBLIC ${LZMA_DIR})
target_compile_options(lzmasdk PRIVATE -w)
set_target_properties(lzmasdk PROPERTIES POSITION_INDEPENDENT_CODE ON)

# --- GoogleTest -------------------------------------------------------------
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
add_subdirectory(${KLP_DEPS_SRC}/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)

# --- fmt and spdlog (the dated log) ------------------------------------------
if(CMAKE_CROSSCOMPILING)
  set(FMT_DIR ${KLP_DEPS_SRC}/fmt)
  add_library(fmt STATIC ${FMT_DIR}/src/format.cc ${FMT_DIR}/src/os.cc)
  target_include_directories(fmt SYSTEM PUBLIC ${FMT_DIR}/include)
  # The log formats no number by the user's locale; asking std::locale once
  # would link all of libstdc++'s facets and streams.
  target_compile_definitions(fmt PUBLIC "FMT_STATIC_THOUSANDS_SEPARATOR=','")
  target_compile_options(fmt PRIVATE -w)

  set(SPDLOG_DIR ${KLP_DEPS_SRC}/spdlog)
  add_library(spdlog STATIC ${SPDLOG_DIR}/src/spdlog.cpp ${SPDLOG_DIR}/src/file_sinks.cpp ${SPDLOG_DIR}/src/color_sinks.cpp
              ${SPDLOG_DIR}/src/async.cpp ${SPDLOG_DIR}/src/cfg.cpp)
  target_include_directories(spdlog SYSTEM PUBLIC ${SPDLOG_DIR}/include)
  # The log names its own logger; spdlog's default one (a console sink)
  # would only add code.
  target_compile_definitions(spdlog PUBLIC SPDLOG_COMPILED_LIB SPDLOG_FMT_EXTERNAL SPDLOG_DISABLE_DEFAULT_LOGGER)
  target_link_libraries(spdlog PUBLIC fmt)
  target_compile_options(spdlog PRIVATE -w)
endif()

# --- minizip over zlib, and pugixml (the UI kit's skin) ---------------------
# Natively they serve the fuzzing of the skin package; zlib is the system's.
if(CMAKE_CROSSCOMPILING)
  find_library(KLP_ZLIB NAMES libz.a REQUIRED)
  find_path(KLP_ZLIB_INCLUDE zlib.h REQUIRED)
  add_library(klp_zlib STATIC IMPORTED)
  set_target_properties(klp_zlib PROPERTIES IMPORTED_LOCATION ${KLP_ZLIB})
else()
  find_package(ZLIB REQUIRED)
  add_library(klp_zlib ALIAS ZLIB::ZLIB)
  set(KLP_ZLIB_INCLUDE ${ZLIB_INCLUDE_DIRS})
endif()
set(MINIZIP_DIR ${KLP_DEPS_SRC}/minizip)
add_library(minizip STATIC ${MINIZIP_DIR}/unzip.c ${MINIZIP_DIR}/ioapi.c)
target_include_directories(minizip SYSTEM PUBLIC ${MINIZIP_DIR} ${KLP_ZLIB_INCLUDE})
# The skin package is never encrypted, and its file access goes through
# our own in-memory functions, so the 64-bit stdio names are not needed.
target_compile_definitions(minizip PUBLIC NOUNCRYPT USE_FILE32API)
target_link_libraries(minizip PUBLIC klp_zlib)
target_compile_options(minizip PRIVATE -w)

set(PUGIXML_DIR ${KLP_DEPS_SRC}/pugixml/src)
add_library(pugixml STATIC ${PUGIXML_DIR}/pugixml.cpp)
target_include_directories(pugixml SYSTEM PUBLIC ${PUGIXML_DIR})
# The kit walks the layout's nodes itself: no XPath (half of pugixml's code).
# It reads from memory: no stream interfaces, which would link libstdc++'s
# streams and locale.
target_compile_definitions(pugixml PUBLIC PUGIXML_WCHAR_MODE PUGIXML_NO_XPATH PUGIXML_NO_STL)
target_compile_options(pugixml PRIVATE -w)

# --- cJSON, mbedTLS and libcurl (the offer information download) -------------
# cJSON natively too: the offer reader is fuzzed.
set(CJSON_DIR ${KLP_DEPS_SRC}/cjson)
add_library(cjson STATIC ${CJSON_DIR}/cJSON.c)
target_include_directories(cjson SYSTEM PUBLIC ${CJSON_DIR})
target_compile_options(cjson PRIVATE -w)
if(CMAKE_CROSSCOMPILING)
  include(${CMAKE_CURRENT_LIST_DIR}/mbedtls.cmake)
  include(${CMAKE_CURRENT_LIST_DIR}/curl.cmake)
endif()
