#pragma once
// One linked GLSL program. Compile and link failures keep the driver's log for the caller to show.

#include <string>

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
    // The same with `defines` ("#define FOG\n" lines) put after each source's #version line.
    bool Build(const char* name, const char* vertexSource, const char* fragmentSource,
               const std::string& defines, std::string& error);
    unsigned Id() const { return m_id; }
    int Uniform(const char* name) const;
    void Use() const;

private:
    unsigned m_id = 0;
};
} // namespace sq
