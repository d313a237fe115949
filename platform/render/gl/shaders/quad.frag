#version 330 core
in vec2 vUv;
in vec4 vColor;
uniform sampler2D uTex;
// A screen's dim over the scene, folded in: colour * a + rgb.
uniform vec4 uTint;
out vec4 fragColor;
void main()
{
    fragColor = texture(uTex, vUv) * vColor;
    fragColor.rgb = clamp(fragColor.rgb, 0.0, 1.0) * uTint.a + uTint.rgb;
    if (fragColor.a <= 0.002) discard;
}
