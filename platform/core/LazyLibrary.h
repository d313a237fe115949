#pragma once
// A shared library opened the first time one of its functions is called. The program links none
// of the window, audio, HTTP and OpenGL-loading libraries: together they pull in about ninety more
// shared libraries, whose loading was most of a headless run's start-up. Each has a file of
// forwarding functions under the library's own names (SdlImports.cpp, MixerImports.cpp,
// CurlImports.cpp, EpoxyImports.cpp), so callers use the library's API as usual. A function
// missing from those files is a link error: add it there, with the prototype from the library's
// header (for OpenGL, its name alone).

#include <atomic>
#include <mutex>
#include <string>

namespace sq
{
class LazyLibrary
{
public:
    explicit LazyLibrary(const char* soname) : m_soname(soname) {}
    LazyLibrary(const LazyLibrary&) = delete;
    LazyLibrary& operator=(const LazyLibrary&) = delete;

    // Opens the library if it is not open yet; false when it cannot be, with the reason in Error().
    bool Open();
    bool IsOpen() const { return m_handle.load(std::memory_order_acquire) != nullptr; }
    std::string Error();
    const char* Name() const { return m_soname; }
    // The function by name. Without the library or the function the program cannot go on: it
    // ends with a message naming both, as the dynamic loader would have at start-up.
    void* Function(const char* name);

private:
    const char* m_soname;
    std::atomic<void*> m_handle{nullptr};
    std::mutex m_mutex;
    std::string m_error;
};

LazyLibrary& SdlLibrary();
LazyLibrary& MixerLibrary();
LazyLibrary& CurlLibrary();
LazyLibrary& EpoxyLibrary();
} // namespace sq

// One forwarding function: the library's own name and prototype, resolved at its first call.
#define SQ_LAZY_FORWARD(library, ret, name, params, args)                                                    \
    extern "C" ret name params                                                                               \
    {                                                                                                        \
        static const auto real = reinterpret_cast<decltype(&::name)>(::sq::library().Function(#name));       \
        return real args;                                                                                    \
    }
