# libcurl: the HTTPS requests of the windowed start-up. Compiled from its
# sources with our cmake/curl/curl_config.h instead of curl's own configure,
# and only the files that a build with that configuration links (the others
# compile to nothing or serve features we leave out).
set(CURL_DIR ${KLP_DEPS_SRC}/curl)
set(CURL_LIB_FILES
  asyn-thread base64 cf-http cf-socket cfilters conncache connect content_encoding
  curl_addrinfo curl_log curl_multibyte curl_threads dynbuf easy escape getenv getinfo
  hash hostasyn hostip hostip6 http http_chunks idn if2ip llist mprintf multi nonblock
  parsedate progress rand select sendf setopt share slist socketpair speedcheck splay
  strcase strdup strerror strtoofft system_win32 timediff timeval transfer url urlapi
  version_win32 warnless)
set(CURL_SOURCES
  ${CURL_DIR}/lib/vauth/vauth.c ${CURL_DIR}/lib/vquic/vquic.c
  ${CURL_DIR}/lib/vtls/vtls.c ${CURL_DIR}/lib/vtls/mbedtls.c ${CURL_DIR}/lib/vtls/mbedtls_threadlock.c)
foreach(f ${CURL_LIB_FILES})
  list(APPEND CURL_SOURCES ${CURL_DIR}/lib/${f}.c)
endforeach()
add_library(curl STATIC ${CURL_SOURCES})
target_include_directories(curl SYSTEM PUBLIC ${CURL_DIR}/include)
target_include_directories(curl PRIVATE ${CMAKE_CURRENT_LIST_DIR}/curl ${CURL_DIR}/lib)
target_compile_definitions(curl PUBLIC CURL_STATICLIB)
target_compile_definitions(curl PRIVATE HAVE_CONFIG_H BUILDING_LIBCURL _WIN32_WINNT=0x0601)
target_link_libraries(curl PUBLIC mbedtls ws2_32 delay_bcrypt)
target_compile_options(curl PRIVATE -w)
