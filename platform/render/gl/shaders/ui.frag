#version 330 core
// A rounded rectangle by its signed distance: exact at any size and scale, so panels, buttons and
// bars need no texture per size. A blur above zero gives the soft falloff of a drop shadow; without
// one the edge is anti-aliased over one screen pixel. A negative blur marks an outlined glyph: its
// coverage widened by that many atlas units, in the outline colour the shape fields carry.
in vec2 vUv;
in vec4 vColor;
in vec4 vShape;
in vec2 vCorner;
uniform sampler2D uTex;
// Off for plain-colour runs (panels, shadows, dims): the texture read is most of a flat pixel's cost
// on a software rasteriser.
uniform bool uTextured;
out vec4 fragColor;
vec4 OutlinedGlyph(float w)
{
    float core = texture(uTex, vUv).a;
    float ring = core;
    float d = w * 0.7071;
    ring = max(ring, texture(uTex, vUv + vec2(w, 0.0)).a);
    ring = max(ring, texture(uTex, vUv - vec2(w, 0.0)).a);
    ring = max(ring, texture(uTex, vUv + vec2(0.0, w)).a);
    ring = max(ring, texture(uTex, vUv - vec2(0.0, w)).a);
    ring = max(ring, texture(uTex, vUv + vec2(d, d)).a);
    ring = max(ring, texture(uTex, vUv - vec2(d, d)).a);
    ring = max(ring, texture(uTex, vUv + vec2(d, -d)).a);
    ring = max(ring, texture(uTex, vUv - vec2(d, -d)).a);
    ring = max(ring, texture(uTex, vUv + vec2(w, 0.0) * 0.5).a);
    ring = max(ring, texture(uTex, vUv - vec2(w, 0.0) * 0.5).a);
    ring = max(ring, texture(uTex, vUv + vec2(0.0, w) * 0.5).a);
    ring = max(ring, texture(uTex, vUv - vec2(0.0, w) * 0.5).a);
    vec4 outline = vec4(vShape.x, vShape.y, vShape.w, vCorner.x);
    float fillA = vColor.a * core;
    float outA = outline.a * ring * (1.0 - fillA);
    float a = fillA + outA;
    return vec4((vColor.rgb * fillA + outline.rgb * outA) / max(a, 1e-4), a);
}

void main()
{
    if (vCorner.y < 0.0)
    {
        vec4 g = OutlinedGlyph(-vCorner.y);
        if (g.a <= 0.002) discard;
        fragColor = g;
        return;
    }
    vec4 c = uTextured ? texture(uTex, vUv) * vColor : vColor;
    if (vShape.z > 0.0)
    {
        vec2 q = abs(vShape.xy) - vShape.zw + vec2(vCorner.x);
        float d = length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - vCorner.x;
        float cover;
        if (vCorner.y > 0.0)
            cover = 1.0 - smoothstep(-vCorner.y, vCorner.y, d);
        else
            cover = clamp(0.5 - d / max(fwidth(d), 1e-4), 0.0, 1.0);
        c.a *= cover;
    }
    if (c.a <= 0.002) discard;
    fragColor = c;
}
