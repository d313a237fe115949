#pragma once
// SQ_ASSERT(cond, message): the programmer's own invariants (a null handle dereferenced, a tree
// changed while it is walked, an index out of range). Checked in the development and sanitizer
// builds, where a broken invariant stops the program at once with the message and the place;
// compiled out of release builds. Bad content is not a programmer's fault: it is logged and the
// game goes on, never asserted.

#if defined(SQ_CHECKED)
namespace sq
{
[[noreturn]] void AssertFailed(const char* condition, const char* message, const char* file, int line);
}
#define SQ_ASSERT(cond, message)                                                                             \
    ((cond) ? static_cast<void>(0) : ::sq::AssertFailed(#cond, (message), __FILE__, __LINE__))
#else
#define SQ_ASSERT(cond, message) static_cast<void>(0)
#endif
