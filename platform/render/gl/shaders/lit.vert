#version 330 core
// The lit meshes: one draw per (mesh, sub-mesh, look), the model matrix and colour per instance.
// Built once per look with some of these defined: GLOSSY (lit per pixel, with a highlight and a
// rim light), UNLIT (the colour as it is), FOG. Without GLOSSY the light is worked out here, per
// vertex: diffuse light changes slowly over the game's low, smooth shapes, and it spares the
// software rasteriser the work for every pixel.
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 3) in vec4 iM0;
layout(location = 4) in vec4 iM1;
layout(location = 5) in vec4 iM2;
layout(location = 6) in vec4 iM3;
layout(location = 7) in vec4 iColor;
layout(location = 8) in vec4 iParams; // glossiness, rim, unused, unused
layout(location = 9) in vec3 iN0;     // the normal matrix, worked out once per instance
layout(location = 10) in vec3 iN1;
layout(location = 11) in vec3 iN2;
uniform mat4 uViewProj;
uniform vec3 uEye;
uniform vec4 uFog; // mode (0 linear, 1 exp, 2 exp2), start, end, density
uniform vec3 uToLight;
uniform vec3 uLightColor;
uniform vec3 uAmbient;
uniform vec3 uFogColor;
// A screen's dim over the scene, folded in: colour * a + rgb.
uniform vec4 uTint;
#ifdef CUT
// Where a piece of a backdrop gives way to the next piece (see MeshBatch::cuts): kept where
// dot(plane, (world, 1)) >= 0, when the draw enables the clip distances.
uniform vec4 uCut[2];
#endif
out vec3 vWorld;
out vec3 vNormal;
out vec4 vColor;
out vec4 vParams;
out float vFog;

// A little wrap keeps shaded sides from going flat: the bright look of a toy; light past white
// only washes colours out.
vec3 Diffuse(vec3 n, vec3 albedo)
{
    float ndl = dot(n, uToLight);
    float diffuse = max(ndl, 0.0) * 0.8 + (ndl * 0.5 + 0.5) * 0.2;
    return albedo * min(uAmbient + uLightColor * diffuse, vec3(1.1));
}

void main()
{
    mat4 m = mat4(iM0, iM1, iM2, iM3);
    vec4 w = m * vec4(aPos, 1.0);
    vWorld = w.xyz;
    vParams = iParams;
    vec3 c = iColor.rgb;
#ifndef UNLIT
    vNormal = mat3(iN0, iN1, iN2) * aNormal;
#ifndef GLOSSY
    c = Diffuse(normalize(vNormal), c);
#endif
#endif
    float f = 0.0;
#ifdef FOG
    // Fog per vertex: the meshes are fine enough, and it spares every pixel an exp().
    float d = length(w.xyz - uEye);
    if (uFog.x < 0.5) f = (d - uFog.y) / max(uFog.z - uFog.y, 0.0001);
    else if (uFog.x < 1.5) f = 1.0 - exp(-uFog.w * d);
    else f = 1.0 - exp(-(uFog.w * d) * (uFog.w * d));
    f = clamp(f, 0.0, 1.0);
#ifndef GLOSSY
    c = mix(c, uFogColor, f);
#endif
#endif
    vFog = f;
#ifndef GLOSSY
    // Clamped first, as the framebuffer would have; only under a dim, so that clamping at the
    // corners rather than the pixels changes nothing else.
    if (uTint.a < 1.0) c = clamp(c, 0.0, 1.0) * uTint.a + uTint.rgb;
#endif
    vColor = vec4(c, iColor.a);
#ifdef CUT
    gl_ClipDistance[0] = dot(uCut[0], vec4(w.xyz, 1.0));
    gl_ClipDistance[1] = dot(uCut[1], vec4(w.xyz, 1.0));
#endif
    gl_Position = uViewProj * w;
}
