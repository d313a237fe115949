/*
 * Prints a failed check and aborts; without SQ_CHECKED it compiles to nothing.
 */
#include "platform/core/Assert.h"

#include <cstdio>
#include <cstdlib>

#if defined(SQ_CHECKED)
namespace sq
{
void AssertFailed(const char* condition, const char* message, const char* file, int line)
{
    std::fprintf(stderr, "%s:%d: assertion failed: %s (%s)\n", file, line, message, condition);
    // abort need not flush open streams, so this comes first.
    std::fflush(stderr);
    std::abort();
}
} // namespace sq
#endif
