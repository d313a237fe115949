#version 330 core
// One triangle over the whole screen at the far plane: only pixels nothing covered pass the depth
// test. The view direction is worked out at the corners: on the far plane it changes linearly
// across the screen, so the interpolated value is exact and no pixel multiplies a matrix.
uniform mat4 uInvViewProj;
uniform vec3 uEye;
out vec3 vDirection;
void main()
{
    vec2 p = vec2((gl_VertexID == 1) ? 3.0 : -1.0, (gl_VertexID == 2) ? 3.0 : -1.0);
    vec4 far = uInvViewProj * vec4(p, 1.0, 1.0);
    vDirection = far.xyz / far.w - uEye;
    gl_Position = vec4(p, 1.0, 1.0);
}
