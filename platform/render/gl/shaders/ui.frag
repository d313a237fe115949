#version 330 core
// A rounded rectangle by its signed distance: exact at any size and scale, so panels, buttons and
// bars need no texture per size. A blur above zero gives the soft falloff of a drop shadow; without
// one the edge is anti-aliased over one screen pixel.
in vec2 vUv;
in vec4 vColor;
in vec4 vShape;
in vec2 vCorner;
uniform sampler2D uTex;
// Off for plain-colour runs (panels, shadows, dims): the texture read is most of a flat pixel's cost
// on a software rasteriser.
uniform bool uTextured;
out vec4 fragColor;
void main()
{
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
