#version 330 core
in vec2 vUv;
in vec4 vColor;
uniform sampler2D uTex;
out vec4 fragColor;
void main()
{
    fragColor = texture(uTex, vUv) * vColor;
    if (fragColor.a <= 0.002) discard;
}
