/*
 * Loads shared libraries on demand and looks up their functions. Function goes through Open, which
 * publishes one handle to all threads, and ends the process if either step fails. The accessors at
 * the end each keep one static library object.
 */
#include "platform/core/LazyLibrary.h"

#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>

namespace sq
{
bool LazyLibrary::Open()
{
    if (IsOpen()) return true;
    std::lock_guard<std::mutex> lock(m_mutex);
    // Another thread may have opened it while this one waited for the lock.
    if (IsOpen()) return true;
    void* handle = dlopen(m_soname, RTLD_NOW | RTLD_LOCAL);
    // The handle stays null on failure, so the next call tries again.
    if (!handle)
    {
        const char* why = dlerror();
        m_error = why ? why : "unknown error";
        return false;
    }
    m_handle.store(handle, std::memory_order_release);
    return true;
}

std::string LazyLibrary::Error()
{
    // Open may be writing the string on another thread, so it is copied under the lock.
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_error;
}

void* LazyLibrary::Function(const char* name)
{
    if (!Open())
    {
        std::fprintf(stderr, "squishlane: cannot load %s, needed for %s: %s\n", m_soname, name,
                     Error().c_str());
        // Ends at once, without running exit handlers or static destructors.
        std::_Exit(127);
    }
    void* fn = dlsym(m_handle.load(std::memory_order_acquire), name);
    if (!fn)
    {
        std::fprintf(stderr, "squishlane: %s has no function %s\n", m_soname, name);
        std::_Exit(127);
    }
    return fn;
}

// The sonames the distribution's development packages link against.
LazyLibrary& SdlLibrary()
{
    static LazyLibrary library("libSDL2-2.0.so.0");
    return library;
}
LazyLibrary& MixerLibrary()
{
    static LazyLibrary library("libSDL2_mixer-2.0.so.0");
    return library;
}
LazyLibrary& CurlLibrary()
{
    static LazyLibrary library("libcurl.so.4");
    return library;
}
LazyLibrary& EpoxyLibrary()
{
    static LazyLibrary library("libepoxy.so.0");
    return library;
}
} // namespace sq
