/* libcurl for the installer: a static library that speaks HTTP and HTTPS
 * only, through mbedTLS, with the threaded resolver (so the connect time-out
 * also bounds name resolution). Everything else libcurl can do is left out
 * to keep the build short and the executable small. */
#ifndef KLP_CURL_CONFIG_H
#define KLP_CURL_CONFIG_H

#include "config-win32.h"

#define USE_MBEDTLS 1
#define ENABLE_IPV6 1
#define HAVE_VARIADIC_MACROS_C99 1
#define HAVE_SNPRINTF 1

/* Nothing from the system that we do not use. */
#undef USE_WIN32_LDAP
#undef HAVE_LDAP_SSL
#undef USE_WIN32_CRYPTO
#undef USE_UNIX_SOCKETS

#define CURL_DISABLE_DICT 1
#define CURL_DISABLE_FILE 1
#define CURL_DISABLE_FTP 1
#define CURL_DISABLE_GOPHER 1
#define CURL_DISABLE_IMAP 1
#define CURL_DISABLE_LDAP 1
#define CURL_DISABLE_LDAPS 1
#define CURL_DISABLE_MQTT 1
#define CURL_DISABLE_POP3 1
#define CURL_DISABLE_RTSP 1
#define CURL_DISABLE_SMB 1
#define CURL_DISABLE_SMTP 1
#define CURL_DISABLE_TELNET 1
#define CURL_DISABLE_TFTP 1

/* Requests go straight to the server: no proxies, no authentication, no
 * cookies or other state kept between runs. */
#define CURL_DISABLE_PROXY 1
#define CURL_DISABLE_HTTP_AUTH 1
#define CURL_DISABLE_CRYPTO_AUTH 1
#define CURL_DISABLE_NTLM 1
#define CURL_DISABLE_COOKIES 1
#define CURL_DISABLE_HSTS 1
#define CURL_DISABLE_ALTSVC 1
#define CURL_DISABLE_DOH 1
#define CURL_DISABLE_NETRC 1
#define CURL_DISABLE_MIME 1
#define CURL_DISABLE_PARSEDATE 1
#define CURL_DISABLE_HEADERS_API 1
#define CURL_DISABLE_GETOPTIONS 1
#define CURL_DISABLE_LIBCURL_OPTION 1
#define CURL_DISABLE_PROGRESS_METER 1
#define CURL_DISABLE_VERBOSE_STRINGS 1

#endif /* KLP_CURL_CONFIG_H */
