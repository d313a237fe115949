/*
 * Compiles a vertex and a fragment shader, links them into one GL program and holds its id until a
 * later successful build or the destructor deletes it. Build sends both sources through Compile,
 * which rewrites them for ES contexts, and returns early with a labelled error at the first stage
 * that fails. Uniform and Use work on the program of the last successful Build, so Build comes
 * first.
 */
#include "platform/render/gl/GlProgram.h"

#include <epoxy/gl.h>
#include <fmt/format.h>

namespace sq
{
namespace
{
std::string ShaderLog(GLuint shader)
{
    // GL counts the terminating zero in this length and may report 0 for no log; the buffer keeps
    // at least one byte, and the loop below trims the padding.
    GLint length = 0;
    glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
    std::string log(static_cast<size_t>(std::max(length, 1)), '\0');
    glGetShaderInfoLog(shader, length, nullptr, log.data());
    while (!log.empty() && (log.back() == '\0' || log.back() == '\n'))
        log.pop_back();
    return log;
}

GLuint Compile(GLenum kind, const char* source, std::string& log)
{
    // Declared outside the branch because source points into it until glShaderSource has copied
    // the text.
    std::string es;
    if (!epoxy_is_desktop_gl())
    {
        es = GlProgram::EsDialect(source, kind == GL_FRAGMENT_SHADER);
        source = es.c_str();
    }
    GLuint shader = glCreateShader(kind);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok)
    {
        log = ShaderLog(shader);
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}
} // namespace

std::string GlProgram::EsDialect(std::string_view source, bool fragment)
{
    constexpr std::string_view DESKTOP = "#version 330 core";
    std::string out = "#version 300 es\n";
    if (fragment) out += "precision highp float;\nprecision highp int;\n";
    size_t start = source.find(DESKTOP);
    if (start != std::string_view::npos)
    {
        // Everything through the version line is dropped, since ES wants its own version first:
        // with DESKTOP at 0 and its newline at 17, 18 characters go. Without that line the source
        // is appended whole.
        size_t end = source.find('\n', start);
        source.remove_prefix(end == std::string_view::npos ? source.size() : end + 1);
    }
    out += source;
    return out;
}

GlProgram::~GlProgram()
{
    if (m_id) glDeleteProgram(m_id);
}

bool GlProgram::Build(const char* name, const char* vertexSource, const char* fragmentSource,
                      std::string& error)
{
    std::string log;
    GLuint vs = Compile(GL_VERTEX_SHADER, vertexSource, log);
    if (!vs)
    {
        error = fmt::format("the {} vertex shader does not compile: {}", name, log);
        return false;
    }
    GLuint fs = Compile(GL_FRAGMENT_SHADER, fragmentSource, log);
    if (!fs)
    {
        glDeleteShader(vs);
        error = fmt::format("the {} fragment shader does not compile: {}", name, log);
        return false;
    }
    GLuint program = glCreateProgram();
    glAttachShader(program, vs);
    glAttachShader(program, fs);
    glLinkProgram(program);
    // The linked program keeps what it needs, so the shader objects can go whether or not the link
    // worked.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (!ok)
    {
        GLint length = 0;
        glGetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
        std::string text(static_cast<size_t>(std::max(length, 1)), '\0');
        glGetProgramInfoLog(program, length, nullptr, text.data());
        while (!text.empty() && (text.back() == '\0' || text.back() == '\n'))
            text.pop_back();
        glDeleteProgram(program);
        error = fmt::format("the {} shaders do not link: {}", name, text);
        return false;
    }
    // The old program is replaced only here, so a failed rebuild leaves it usable. Uniform
    // locations taken from it must be looked up again.
    if (m_id) glDeleteProgram(m_id);
    m_id = program;
    return true;
}

int GlProgram::Uniform(const char* name) const
{
    // Gives -1 for a name the linker dropped or never saw; glUniform calls ignore that location.
    return glGetUniformLocation(m_id, name);
}

void GlProgram::Use() const
{
    glUseProgram(m_id);
}
} // namespace sq
