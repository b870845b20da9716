// libcurl's entry points, opened from the system library when a package first needs the
// network. libcurl pulls in some twenty more shared libraries (TLS, Kerberos, LDAP, SSH) that
// only the package command uses; linked into the executable they cost every game's start.
#pragma once

#include <curl/curl.h>

#include "veltobase/result.hpp"

namespace velto::packager {

#define VELTO_CURL_FUNCTIONS(X) \
    X(curl_global_init)         \
    X(curl_easy_init)           \
    X(curl_easy_cleanup)        \
    X(curl_easy_setopt)         \
    X(curl_easy_perform)        \
    X(curl_easy_strerror)       \
    X(curl_free)                \
    X(curl_url)                 \
    X(curl_url_cleanup)         \
    X(curl_url_get)             \
    X(curl_url_set)             \
    X(curl_url_strerror)

struct CurlApi {
#define VELTO_CURL_MEMBER(name) decltype(&::name) name = nullptr;
    VELTO_CURL_FUNCTIONS(VELTO_CURL_MEMBER)
#undef VELTO_CURL_MEMBER
};

// Loads libcurl and runs its global set-up, once per process (later calls return the first
// outcome). Error (`Http`): "libcurl could not be loaded: " and the dynamic loader's text.
[[nodiscard]] Result<const CurlApi*> load_curl();

}  // namespace velto::packager
