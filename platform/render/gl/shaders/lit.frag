#version 330 core
// Built once per look (see lit.vert). Only GLOSSY surfaces are lit here, per pixel: the highlight
// is too tight for vertices. A look is chosen per material, so a plain surface never pays for the
// highlight: the software rasteriser runs both sides of every branch.
in vec3 vWorld;
in vec3 vNormal;
in vec4 vColor;
in vec4 vParams;
in float vFog;
uniform vec3 uEye;
uniform vec3 uToLight;
uniform vec3 uLightColor;
uniform vec3 uAmbient;
uniform vec3 uFogColor;
// A screen's dim over the scene, folded in: colour * a + rgb (per vertex for the other looks).
uniform vec4 uTint;
out vec4 fragColor;
void main()
{
#ifdef GLOSSY
    vec3 n = normalize(vNormal);
    if (!gl_FrontFacing) n = -n;
    float ndl = dot(n, uToLight);
    float diffuse = max(ndl, 0.0) * 0.8 + (ndl * 0.5 + 0.5) * 0.2;
    vec3 c = vColor.rgb * min(uAmbient + uLightColor * diffuse, vec3(1.1));
    float gloss = vParams.x;
    vec3 v = normalize(uEye - vWorld);
    vec3 h = normalize(uToLight + v);
    float highlight = pow(max(dot(n, h), 0.0), mix(8.0, 140.0, gloss)) * gloss;
    float rim = pow(1.0 - max(dot(n, v), 0.0), 3.0) * vParams.y;
    c += uLightColor * highlight + vec3(rim);
    fragColor = vec4(clamp(mix(c, uFogColor, vFog), 0.0, 1.0) * uTint.a + uTint.rgb, vColor.a);
#else
    fragColor = vColor;
#endif
}
