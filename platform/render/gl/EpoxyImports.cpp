// Forwarders for the OpenGL entry points the renderer, the window and their tests call (see
// LazyLibrary.h). libepoxy's entry points are variables holding function pointers, which a linked
// program copies and relocates at every start, window or not; these variables are the program's
// own instead, each first holding a forwarder that calls through libepoxy's variable of the same
// name, which libepoxy points at the driver's function on the first call through it.

#include "platform/core/LazyLibrary.h"

#include <epoxy/gl.h>

namespace
{
// The name is a template argument beside the type, so that two entry points with the same
// signature still get separate forwarders, each with its own slot. The primary template has no
// body: a type that is not a function pointer fails to compile.
template <typename Entry, const char* NAME> struct GlForward;

template <typename R, typename... A, const char* NAME> struct GlForward<R (*)(A...), NAME>
{
    // Has exactly the signature of the entry point, with nothing added, so that its address can be
    // the first value of the variable callers go through.
    static R Call(A... args)
    {
        using Entry = R (*)(A...);
        // Looked up once, at the first call of this entry point. The symbol is libepoxy's
        // variable, so the result is the address of a function pointer and not a function to call.
        static Entry* const slot = static_cast<Entry*>(sq::EpoxyLibrary().Function(NAME));
        // The variable is read again at each call, because libepoxy changes what it holds. A copy
        // taken at the first call would keep going through the resolver.
        return (*slot)(args...);
    }
};
} // namespace

// Takes the full epoxy_ name, the one libepoxy exports; the plain gl names are macros for it. The
// name needs an array of its own because a string literal cannot be a template argument. decltype
// takes the type from the libepoxy header, so the signature is not written twice, and the initial
// value is a constant address, set before any constructor runs.
#define SQ_LAZY_GL(name)                                                                                     \
    namespace                                                                                                \
    {                                                                                                        \
    constexpr char name##_NAME[] = #name;                                                                    \
    }                                                                                                        \
    decltype(name) name = &GlForward<decltype(name), name##_NAME>::Call;

// This one is an ordinary function in libepoxy, not a variable holding a pointer, so it cannot use
// the macro above.
SQ_LAZY_FORWARD(EpoxyLibrary, bool, epoxy_is_desktop_gl, (void), ())

SQ_LAZY_GL(epoxy_glActiveTexture)
SQ_LAZY_GL(epoxy_glAttachShader)
SQ_LAZY_GL(epoxy_glBeginQuery)
SQ_LAZY_GL(epoxy_glBindBuffer)
SQ_LAZY_GL(epoxy_glBindFramebuffer)
SQ_LAZY_GL(epoxy_glBindRenderbuffer)
SQ_LAZY_GL(epoxy_glBindTexture)
SQ_LAZY_GL(epoxy_glBindVertexArray)
SQ_LAZY_GL(epoxy_glBlendEquation)
SQ_LAZY_GL(epoxy_glBlendFuncSeparate)
SQ_LAZY_GL(epoxy_glBlitFramebuffer)
SQ_LAZY_GL(epoxy_glBufferData)
SQ_LAZY_GL(epoxy_glCheckFramebufferStatus)
SQ_LAZY_GL(epoxy_glClear)
SQ_LAZY_GL(epoxy_glClearColor)
SQ_LAZY_GL(epoxy_glClientWaitSync)
SQ_LAZY_GL(epoxy_glColorMask)
SQ_LAZY_GL(epoxy_glCompileShader)
SQ_LAZY_GL(epoxy_glCreateProgram)
SQ_LAZY_GL(epoxy_glCreateShader)
SQ_LAZY_GL(epoxy_glCullFace)
SQ_LAZY_GL(epoxy_glDeleteBuffers)
SQ_LAZY_GL(epoxy_glDeleteFramebuffers)
SQ_LAZY_GL(epoxy_glDeleteProgram)
SQ_LAZY_GL(epoxy_glDeleteQueries)
SQ_LAZY_GL(epoxy_glDeleteRenderbuffers)
SQ_LAZY_GL(epoxy_glDeleteShader)
SQ_LAZY_GL(epoxy_glDeleteSync)
SQ_LAZY_GL(epoxy_glDeleteTextures)
SQ_LAZY_GL(epoxy_glDeleteVertexArrays)
SQ_LAZY_GL(epoxy_glDepthFunc)
SQ_LAZY_GL(epoxy_glDepthMask)
SQ_LAZY_GL(epoxy_glDepthRangef)
SQ_LAZY_GL(epoxy_glDisable)
SQ_LAZY_GL(epoxy_glDrawArrays)
SQ_LAZY_GL(epoxy_glDrawElements)
SQ_LAZY_GL(epoxy_glDrawElementsInstanced)
SQ_LAZY_GL(epoxy_glEnable)
SQ_LAZY_GL(epoxy_glEnableVertexAttribArray)
SQ_LAZY_GL(epoxy_glEndQuery)
SQ_LAZY_GL(epoxy_glFenceSync)
SQ_LAZY_GL(epoxy_glFinish)
SQ_LAZY_GL(epoxy_glFlush)
SQ_LAZY_GL(epoxy_glFramebufferRenderbuffer)
SQ_LAZY_GL(epoxy_glFrontFace)
SQ_LAZY_GL(epoxy_glGenBuffers)
SQ_LAZY_GL(epoxy_glGenFramebuffers)
SQ_LAZY_GL(epoxy_glGenQueries)
SQ_LAZY_GL(epoxy_glGenRenderbuffers)
SQ_LAZY_GL(epoxy_glGenTextures)
SQ_LAZY_GL(epoxy_glGenVertexArrays)
SQ_LAZY_GL(epoxy_glGenerateMipmap)
SQ_LAZY_GL(epoxy_glGetIntegerv)
SQ_LAZY_GL(epoxy_glGetProgramInfoLog)
SQ_LAZY_GL(epoxy_glGetProgramiv)
SQ_LAZY_GL(epoxy_glGetQueryObjectuiv)
SQ_LAZY_GL(epoxy_glGetShaderInfoLog)
SQ_LAZY_GL(epoxy_glGetShaderiv)
SQ_LAZY_GL(epoxy_glGetString)
SQ_LAZY_GL(epoxy_glGetUniformLocation)
SQ_LAZY_GL(epoxy_glLinkProgram)
SQ_LAZY_GL(epoxy_glPixelStorei)
SQ_LAZY_GL(epoxy_glPolygonOffset)
SQ_LAZY_GL(epoxy_glReadBuffer)
SQ_LAZY_GL(epoxy_glReadPixels)
SQ_LAZY_GL(epoxy_glRenderbufferStorage)
SQ_LAZY_GL(epoxy_glRenderbufferStorageMultisample)
SQ_LAZY_GL(epoxy_glScissor)
SQ_LAZY_GL(epoxy_glShaderSource)
SQ_LAZY_GL(epoxy_glTexImage2D)
SQ_LAZY_GL(epoxy_glTexParameteri)
SQ_LAZY_GL(epoxy_glTexParameteriv)
SQ_LAZY_GL(epoxy_glUniform1i)
SQ_LAZY_GL(epoxy_glUniform2fv)
SQ_LAZY_GL(epoxy_glUniform3fv)
SQ_LAZY_GL(epoxy_glUniform4fv)
SQ_LAZY_GL(epoxy_glUniformMatrix4fv)
SQ_LAZY_GL(epoxy_glUseProgram)
SQ_LAZY_GL(epoxy_glVertexAttribDivisor)
SQ_LAZY_GL(epoxy_glVertexAttribPointer)
SQ_LAZY_GL(epoxy_glViewport)
