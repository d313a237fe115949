// The floor of a 1280x720 frame on this machine: the game's own window (SDL's offscreen driver, the
// context the game asks for), a clear of colour and depth, a trivial shader and glFinish, with
// nothing of the game drawn. Run with LP_NUM_THREADS=2 for the figures in docs/performance.md.
//
// BM_FrameFloor/target/triangles: target 0 is the window's framebuffer, 1 a framebuffer object with
// a 24-bit depth buffer, 2 the same with depth and stencil together (what the window had before);
// triangles 0 is the clear alone, 2 one layer over the whole frame as two triangles, 2000 the same
// layer cut into 1,000 quads. Counters: mainThreadMs, the part spent before glFinish (the draw calls,
// vertex shading and binning happen on the calling thread with a software driver).

#include "benches/OffscreenWindow.h"
#include "platform/render/gl/GlProgram.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdlib>
#include <epoxy/gl.h>
#include <string>
#include <vector>

using namespace sq;

namespace
{
constexpr int WIDTH = 1280;
constexpr int HEIGHT = 720;

const char* FLOOR_VS = R"(#version 330 core
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aColor;
out vec3 vColor;
void main()
{
    vColor = aColor;
    gl_Position = vec4(aPos, 1.0);
}
)";

const char* FLOOR_FS = R"(#version 330 core
in vec3 vColor;
out vec4 fragColor;
void main() { fragColor = vec4(vColor, 1.0); }
)";

// A grid of quads over the whole frame, at depths that vary from quad to quad.
std::vector<float> Layer(int quads)
{
    std::vector<float> v;
    if (quads <= 0) return v;
    int across = 1;
    while (across * across * 9 < quads * 16)
        ++across;
    int down = std::max(1, quads / across);
    for (int j = 0; j < down; ++j)
        for (int i = 0; i < across; ++i)
        {
            float x0 = -1.0f + 2.0f * i / across, x1 = -1.0f + 2.0f * (i + 1) / across;
            float y0 = -1.0f + 2.0f * j / down, y1 = -1.0f + 2.0f * (j + 1) / down;
            float z = 0.1f * ((i * 7 + j * 3) % 5);
            float r = (i % 7) / 7.0f, g = (j % 5) / 5.0f;
            const float corners[6][2] = {{x0, y0}, {x0, y1}, {x1, y1}, {x0, y0}, {x1, y1}, {x1, y0}};
            for (const auto& c : corners)
                v.insert(v.end(), {c[0], c[1], z, r, g, 0.5f});
        }
    return v;
}
} // namespace

static void BM_FrameFloor(benchmark::State& state)
{
    Window window;
    if (!OpenOffscreenWindow(window, state, WIDTH, HEIGHT)) return;
    GlProgram program;
    std::string error;
    if (!program.Build("floor", FLOOR_VS, FLOOR_FS, error))
    {
        state.SkipWithError(error.c_str());
        return;
    }
    const int target = static_cast<int>(state.range(0));
    GLuint fbo = 0, color = 0, depth = 0;
    if (target > 0)
    {
        glGenFramebuffers(1, &fbo);
        glBindFramebuffer(GL_FRAMEBUFFER, fbo);
        glGenRenderbuffers(1, &color);
        glBindRenderbuffer(GL_RENDERBUFFER, color);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, WIDTH, HEIGHT);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color);
        glGenRenderbuffers(1, &depth);
        glBindRenderbuffer(GL_RENDERBUFFER, depth);
        bool stencil = target == 2;
        glRenderbufferStorage(GL_RENDERBUFFER, stencil ? GL_DEPTH24_STENCIL8 : GL_DEPTH_COMPONENT24, WIDTH,
                              HEIGHT);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, stencil ? GL_DEPTH_STENCIL_ATTACHMENT : GL_DEPTH_ATTACHMENT,
                                  GL_RENDERBUFFER, depth);
        if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
        {
            state.SkipWithError("the framebuffer object is incomplete");
            return;
        }
    }
    std::vector<float> vertices = Layer(static_cast<int>(state.range(1)) / 2);
    GLuint vao = 0, vbo = 0;
    glGenVertexArrays(1, &vao);
    glBindVertexArray(vao);
    glGenBuffers(1, &vbo);
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(float)), vertices.data(),
                 GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 6 * sizeof(float), nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, 6 * sizeof(float),
                          reinterpret_cast<void*>(3 * sizeof(float)));
    program.Use();
    glViewport(0, 0, WIDTH, HEIGHT);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    const GLsizei count = static_cast<GLsizei>(vertices.size() / 6);
    std::vector<double> calls;
    for (auto _ : state)
    {
        auto t0 = std::chrono::steady_clock::now();
        // Colour and depth only, as the game's camera clears.
        glClearColor(0.4f, 0.6f, 0.9f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        if (count > 0) glDrawArrays(GL_TRIANGLES, 0, count);
        auto t1 = std::chrono::steady_clock::now();
        glFinish();
        calls.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
    }
    std::nth_element(calls.begin(), calls.begin() + calls.size() / 2, calls.end());
    state.counters["mainThreadMs"] = calls.empty() ? 0.0 : calls[calls.size() / 2];
    glDeleteBuffers(1, &vbo);
    glDeleteVertexArrays(1, &vao);
    if (fbo)
    {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glDeleteFramebuffers(1, &fbo);
        glDeleteRenderbuffers(1, &color);
        glDeleteRenderbuffers(1, &depth);
    }
}
BENCHMARK(BM_FrameFloor)
    ->ArgNames({"target", "triangles"})
    ->ArgsProduct({{0, 1, 2}, {0, 2, 2000}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

BENCHMARK_MAIN();
