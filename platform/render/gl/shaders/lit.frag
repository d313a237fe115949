#version 330 core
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
out vec4 fragColor;
void main()
{
    vec3 n = normalize(vNormal);
    if (!gl_FrontFacing) n = -n;
    vec3 c = vColor.rgb;
    if (vParams.z < 0.5)
    {
        float ndl = dot(n, uToLight);
        // A little wrap keeps shaded sides from going flat: the bright look of a toy.
        float diffuse = max(ndl, 0.0) * 0.8 + (ndl * 0.5 + 0.5) * 0.2;
        // Light past white only washes colours out.
        c = vColor.rgb * min(uAmbient + uLightColor * diffuse, vec3(1.1));
        float gloss = vParams.x;
        if (gloss > 0.25 || vParams.y > 0.0)
        {
            vec3 v = normalize(uEye - vWorld);
            vec3 h = normalize(uToLight + v);
            float highlight = pow(max(dot(n, h), 0.0), mix(8.0, 140.0, gloss)) * gloss;
            float rim = pow(1.0 - max(dot(n, v), 0.0), 3.0) * vParams.y;
            c += uLightColor * highlight + vec3(rim);
        }
    }
    fragColor = vec4(mix(c, uFogColor, vFog), vColor.a);
}
