#version 330 core
in vec3 vDirection;
uniform vec3 uTop;
uniform vec3 uHorizon;
out vec4 fragColor;
void main()
{
    float t = smoothstep(0.0, 0.3, vDirection.y * inversesqrt(dot(vDirection, vDirection)));
    fragColor = vec4(mix(uHorizon, uTop, t), 1.0);
}
