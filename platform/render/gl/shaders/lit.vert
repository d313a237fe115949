#version 330 core
// The lit meshes: one draw per (mesh, sub-mesh), the model matrix and look per instance.
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 3) in vec4 iM0;
layout(location = 4) in vec4 iM1;
layout(location = 5) in vec4 iM2;
layout(location = 6) in vec4 iM3;
layout(location = 7) in vec4 iColor;
layout(location = 8) in vec4 iParams; // glossiness, rim, unlit, unused
uniform mat4 uViewProj;
uniform vec3 uEye;
uniform vec4 uFog; // mode (-1 none, 0 linear, 1 exp, 2 exp2), start, end, density
out vec3 vWorld;
out vec3 vNormal;
out vec4 vColor;
out vec4 vParams;
out float vFog;
void main()
{
    mat4 m = mat4(iM0, iM1, iM2, iM3);
    vec4 w = m * vec4(aPos, 1.0);
    vWorld = w.xyz;
    vNormal = transpose(inverse(mat3(m))) * aNormal;
    vColor = iColor;
    vParams = iParams;
    // Fog per vertex: the meshes are fine enough, and it spares every pixel an exp().
    float f = 0.0;
    if (uFog.x >= 0.0)
    {
        float d = length(w.xyz - uEye);
        if (uFog.x < 0.5) f = (d - uFog.y) / max(uFog.z - uFog.y, 0.0001);
        else if (uFog.x < 1.5) f = 1.0 - exp(-uFog.w * d);
        else f = 1.0 - exp(-(uFog.w * d) * (uFog.w * d));
    }
    vFog = clamp(f, 0.0, 1.0);
    gl_Position = uViewProj * w;
}
