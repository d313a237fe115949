#version 330 core
// The UI's pixels, one program per way of shading them, because a software rasteriser runs every
// branch of a shader for every pixel: FLAT is the colour alone (the insides of panels, dims),
// TEXTURED a picture, an icon or a glyph tinted; SHAPE cuts to a rounded rectangle by its signed
// distance, anti-aliased over one screen pixel (vCorner.y local units) at any size and scale (with
// TEXTURED, a picture cut so); SOFT is the falloff of a drop shadow over its blur; OUTLINED is a glyph with its coverage
// widened by the width in vCorner.y (atlas texels), in the outline colour the shape fields carry,
// read off the font's outline field (UiGlyphOutline: texels outside the edge, up to 8), which
// lies beside the coverage in the same texture.
// The collect step hands SHAPE and SOFT only the rims where the coverage is not simply full.
#if defined(TEXTURED) || defined(OUTLINED)
in vec2 vUv;
uniform sampler2D uTex;
#endif
in vec4 vColor;
#if defined(SHAPE) || defined(SOFT) || defined(OUTLINED)
in vec4 vShape;
in vec2 vCorner;
#endif
out vec4 fragColor;

#if defined(SHAPE) || defined(SOFT)
float RoundedDistance()
{
    vec2 q = abs(vShape.xy) - vShape.zw + vec2(vCorner.x);
    return length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - vCorner.x;
}
#endif

void main()
{
#if defined(OUTLINED)
    // The font's coverage in red, its outline field in green (one texture: one filtered read).
    vec2 glyph = texture(uTex, vUv).rg;
    float core = glyph.r;
    float outside = glyph.g * 8.0;
    // Whole out to the width, fading over the texel beyond, as the edge of the coverage does.
    float ring = max(core, clamp(vCorner.y + 0.5 - outside, 0.0, 1.0));
    vec4 outline = vec4(vShape.x, vShape.y, vShape.w, vCorner.x);
    float fillA = vColor.a * core;
    float outA = outline.a * ring * (1.0 - fillA);
    float a = fillA + outA;
    if (a <= 0.002) discard;
    fragColor = vec4((vColor.rgb * fillA + outline.rgb * outA) / max(a, 1e-4), a);
#else
#if defined(TEXTURED)
    vec4 c = texture(uTex, vUv) * vColor;
#else
    vec4 c = vColor;
#endif
#if defined(SHAPE)
    float d = RoundedDistance();
    c.a *= clamp(0.5 - d / max(vCorner.y, 1e-4), 0.0, 1.0);
#elif defined(SOFT)
    c.a *= 1.0 - smoothstep(-vCorner.y, vCorner.y, RoundedDistance());
#endif
#if defined(SHAPE) || defined(SOFT) || defined(TEXTURED)
    if (c.a <= 0.002) discard;
#endif
    fragColor = c;
#endif
}
