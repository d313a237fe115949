#pragma once
// Whether this build runs under a sanitizer. Code that recycles memory or skips a teardown for
// speed steps aside there, so that the sanitizer's own allocator still sees and checks it.

#if defined(__SANITIZE_ADDRESS__)
#define SQ_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SQ_ADDRESS_SANITIZER 1
#endif
#endif
#ifndef SQ_ADDRESS_SANITIZER
#define SQ_ADDRESS_SANITIZER 0
#endif

#if defined(__SANITIZE_THREAD__)
#define SQ_THREAD_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define SQ_THREAD_SANITIZER 1
#endif
#endif
#ifndef SQ_THREAD_SANITIZER
#define SQ_THREAD_SANITIZER 0
#endif

#define SQ_SANITIZED (SQ_ADDRESS_SANITIZER || SQ_THREAD_SANITIZER)
