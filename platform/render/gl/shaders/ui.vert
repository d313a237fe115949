#version 330 core
// The UI: textured, tinted triangles that may carry a rounded rectangle to cut them to.
layout(location = 0) in vec4 aPosUv;  // pixels x, y; texture u, v
layout(location = 1) in vec4 aColor;
layout(location = 2) in vec4 aShape;  // point relative to the shape's centre, half size (local units)
layout(location = 3) in vec2 aCorner; // corner radius, blur (local units)
uniform mat4 uProj;
out vec2 vUv;
out vec4 vColor;
out vec4 vShape;
out vec2 vCorner;
void main()
{
    vUv = aPosUv.zw;
    vColor = aColor;
    vShape = aShape;
    vCorner = aCorner;
    gl_Position = uProj * vec4(aPosUv.xy, 0.0, 1.0);
}
