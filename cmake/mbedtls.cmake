# mbedTLS: libcurl's TLS backend, configured by cmake/mbedtls/mbedtls_config.h
# (a TLS 1.2 client with certificate verification and nothing more). Only
# the files that this configuration needs are compiled.
set(MBEDTLS_DIR ${KLP_DEPS_SRC}/mbedtls)
set(MBEDTLS_FILES
  aes asn1parse asn1write base64 bignum chacha20 chachapoly cipher cipher_wrap
  constant_time ctr_drbg ecdh ecdsa ecp ecp_curves entropy entropy_poll gcm md oid pem
  pk pk_wrap pkparse pkwrite platform platform_util poly1305 rsa rsa_internal sha1
  sha256 sha512 ssl_ciphersuites ssl_cli ssl_msg ssl_tls x509 x509_crt)
set(MBEDTLS_SOURCES)
foreach(f ${MBEDTLS_FILES})
  list(APPEND MBEDTLS_SOURCES ${MBEDTLS_DIR}/library/${f}.c)
endforeach()
add_library(mbedtls STATIC ${MBEDTLS_SOURCES})
target_include_directories(mbedtls SYSTEM PUBLIC ${MBEDTLS_DIR}/include ${CMAKE_CURRENT_LIST_DIR}/mbedtls)
target_compile_definitions(mbedtls PUBLIC MBEDTLS_CONFIG_FILE="mbedtls_config.h" _WIN32_WINNT=0x0601)
target_link_libraries(mbedtls PUBLIC advapi32)
target_compile_options(mbedtls PRIVATE -w)
