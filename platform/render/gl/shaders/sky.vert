#version 330 core
// The part of the screen above the horizon (a convex polygon drawn as a fan) at the far plane:
// only pixels nothing covered pass the depth test. The view direction is worked out at the
// corners: on the far plane it changes linearly across the screen, so the interpolated value is
// exact and no pixel multiplies a matrix.
uniform mat4 uInvViewProj;
uniform vec3 uEye;
uniform vec2 uCorners[5];
out vec3 vDirection;
void main()
{
    vec2 p = uCorners[gl_VertexID];
    vec4 far = uInvViewProj * vec4(p, 1.0, 1.0);
    vDirection = far.xyz / far.w - uEye;
    gl_Position = vec4(p, 1.0, 1.0);
}
