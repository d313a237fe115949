// Forwarders for the libcurl functions the HTTP client calls (see LazyLibrary.h).

#include "platform/core/LazyLibrary.h"

#include <cstdarg>
#include <curl/curl.h>

// The header wraps these two in type-checking macros; here they are the functions themselves.
#undef curl_easy_setopt
#undef curl_easy_getinfo

#define SQ_LAZY(ret, name, params, args) SQ_LAZY_FORWARD(CurlLibrary, ret, name, params, args)

SQ_LAZY(CURLcode, curl_global_init, (long flags), (flags))
SQ_LAZY(CURL*, curl_easy_init, (void), ())
SQ_LAZY(void, curl_easy_cleanup, (CURL * curl), (curl))
SQ_LAZY(const char*, curl_easy_strerror, (CURLcode code), (code))
SQ_LAZY(CURLM*, curl_multi_init, (void), ())
SQ_LAZY(CURLMcode, curl_multi_add_handle, (CURLM * multi, CURL* easy), (multi, easy))
SQ_LAZY(CURLMcode, curl_multi_remove_handle, (CURLM * multi, CURL* easy), (multi, easy))
SQ_LAZY(CURLMcode, curl_multi_perform, (CURLM * multi, int* running), (multi, running))
SQ_LAZY(CURLMcode, curl_multi_cleanup, (CURLM * multi), (multi))
SQ_LAZY(CURLMsg*, curl_multi_info_read, (CURLM * multi, int* left), (multi, left))
SQ_LAZY(CURLMcode, curl_multi_poll,
        (CURLM * multi, struct curl_waitfd extraFds[], unsigned int extraCount, int timeoutMs, int* ready),
        (multi, extraFds, extraCount, timeoutMs, ready))
SQ_LAZY(CURLMcode, curl_multi_wakeup, (CURLM * multi), (multi))

// The two variadic ones: the option's number range says what the one argument is, as the library
// itself reads it. The prototype is the library's, whose last named parameter is an enum; clang
// warns that it may be promoted, which an int-sized enum is not.
#if defined(__clang__)
#pragma clang diagnostic ignored "-Wvarargs"
#endif
extern "C" CURLcode curl_easy_setopt(CURL* curl, CURLoption option, ...)
{
    using Real = CURLcode (*)(CURL*, CURLoption, ...);
    static const auto real = reinterpret_cast<Real>(sq::CurlLibrary().Function("curl_easy_setopt"));
    va_list args;
    va_start(args, option);
    CURLcode result;
    if (option < CURLOPTTYPE_OBJECTPOINT)
        result = real(curl, option, va_arg(args, long));
    else if (option < CURLOPTTYPE_FUNCTIONPOINT)
        result = real(curl, option, va_arg(args, void*));
    else if (option < CURLOPTTYPE_OFF_T)
        result = real(curl, option, va_arg(args, void (*)()));
    else if (option < CURLOPTTYPE_BLOB)
        result = real(curl, option, va_arg(args, curl_off_t));
    else
        result = real(curl, option, va_arg(args, void*));
    va_end(args);
    return result;
}

extern "C" CURLcode curl_easy_getinfo(CURL* curl, CURLINFO info, ...)
{
    using Real = CURLcode (*)(CURL*, CURLINFO, ...);
    static const auto real = reinterpret_cast<Real>(sq::CurlLibrary().Function("curl_easy_getinfo"));
    va_list args;
    va_start(args, info);
    CURLcode result = real(curl, info, va_arg(args, void*)); // always where to put the answer
    va_end(args);
    return result;
}
