#pragma once
// One linked GLSL program. Compile and link failures keep the driver's log for the caller to show.

#include <string>
#include <string_view>

namespace sq
{
class GlProgram
{
public:
    GlProgram() = default;
    ~GlProgram();
    GlProgram(const GlProgram&) = delete;
    GlProgram& operator=(const GlProgram&) = delete;

    // `name` labels the error. False with `error` holding the driver's log.
    bool Build(const char* name, const char* vertexSource, const char* fragmentSource, std::string& error);
    unsigned Id() const { return m_id; }
    int Uniform(const char* name) const;
    void Use() const;

    // The shaders are written for desktop GL 3.3 core. An OpenGL ES 3 context (the phone build, or
    // SQUISHLANE_GL=es) gets the same source with the ES version line, and fragment code gets the
    // float precision that ES requires to be stated.
    static std::string EsDialect(std::string_view source, bool fragment);

private:
    unsigned m_id = 0;
};
} // namespace sq
