#version 330 core
// The UI: textured, tinted triangles that may carry a rounded rectangle to cut them to. Each way of
// shading a pixel is its own program (see ui.frag); the shape fields reach only those that read them.
layout(location = 0) in vec4 aPosUv;  // pixels x, y; texture u, v
layout(location = 1) in vec4 aColor;
layout(location = 2) in vec4 aShape;  // point relative to the shape's centre, half size (local units)
layout(location = 3) in vec2 aCorner; // corner radius, blur (local units)
uniform mat4 uProj;
#if defined(TEXTURED) || defined(OUTLINED)
out vec2 vUv;
#endif
out vec4 vColor;
#if defined(SHAPE) || defined(SOFT) || defined(OUTLINED)
out vec4 vShape;
out vec2 vCorner;
#endif
void main()
{
#if defined(TEXTURED) || defined(OUTLINED)
    vUv = aPosUv.zw;
#endif
    vColor = aColor;
#if defined(SHAPE) || defined(SOFT) || defined(OUTLINED)
    vShape = aShape;
    vCorner = aCorner;
#endif
    gl_Position = uProj * vec4(aPosUv.xy, 0.0, 1.0);
}
