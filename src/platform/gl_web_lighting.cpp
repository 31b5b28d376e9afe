// The per-vertex lighting of OpenGL 1.1 (2.13.1), one-sided:
//   c = e_cm + a_cm * a_cs
//       + sum over enabled lights i of att_i * (a_cm * a_cli
//                                               + (n . VP_i) * d_cm * d_cli
//                                               + f_i * (n . h_i)^s_rm * s_cm * s_cli)
// with VP_i the unit vector from the vertex to a positional light (the light's
// direction for a directional one), h_i = VP_i + (0, 0, 1), or
// VP_i + the unit vector from the vertex to the eye with the local viewer,
// normalised; dot products clamped at 0; f_i = 1 where n . VP_i > 0;
// att_i = 1 / (k0 + k1 d + k2 d^2) for positional lights. The alpha is the
// material's diffuse alpha. No spot lights: the show has none.

#include <cmath>

#include "platform/gl_web_internal.h"

namespace gl_web {
namespace {

float Clamp01(float v) { return v < 0.0f ? 0.0f : v > 1.0f ? 1.0f : v; }

void Normalise(float v[3]) {
  const float length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  if (length > 0.0f) v[0] /= length, v[1] /= length, v[2] /= length;
}

float Dot(const float a[3], const float b[3]) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

}  // namespace

Vec4 LightVertex(const Vec4& eye, const float n[3]) {
  const LightingGroup& l = S().attribs.lighting;
  const Material& m = l.material;
  float c[3] = {m.emission.x + m.ambient.x * l.modelAmbient.x,
                m.emission.y + m.ambient.y * l.modelAmbient.y,
                m.emission.z + m.ambient.z * l.modelAmbient.z};
  const float w = eye.w != 0.0f ? eye.w : 1.0f;
  const float v[3] = {eye.x / w, eye.y / w, eye.z / w};
  float toEye[3] = {0.0f, 0.0f, 1.0f};
  if (l.localViewer) {
    toEye[0] = -v[0], toEye[1] = -v[1], toEye[2] = -v[2];
    Normalise(toEye);
  }
  for (int i = 0; i < MaxLights; ++i) {
    if (!l.lightEnabled[i]) continue;
    const Light& light = l.lights[i];
    float vp[3];
    float attenuation = 1.0f;
    if (light.position.w != 0.0f) {
      vp[0] = light.position.x / light.position.w - v[0];
      vp[1] = light.position.y / light.position.w - v[1];
      vp[2] = light.position.z / light.position.w - v[2];
      const float d = std::sqrt(Dot(vp, vp));
      const float k = light.constantAttenuation + light.linearAttenuation * d +
                      light.quadraticAttenuation * d * d;
      attenuation = k > 0.0f ? 1.0f / k : 1.0f;
    } else {
      vp[0] = light.position.x, vp[1] = light.position.y, vp[2] = light.position.z;
    }
    Normalise(vp);
    const float nDotL = Dot(n, vp);
    float diffuse = nDotL > 0.0f ? nDotL : 0.0f;
    float specular = 0.0f;
    if (nDotL > 0.0f) {
      float h[3] = {vp[0] + toEye[0], vp[1] + toEye[1], vp[2] + toEye[2]};
      Normalise(h);
      const float nDotH = Dot(n, h);
      if (nDotH > 0.0f)
        specular = std::pow(nDotH, m.shininess);
      else if (m.shininess == 0.0f)
        specular = 1.0f;
    }
    c[0] += attenuation * (m.ambient.x * light.ambient.x + diffuse * m.diffuse.x * light.diffuse.x +
                           specular * m.specular.x * light.specular.x);
    c[1] += attenuation * (m.ambient.y * light.ambient.y + diffuse * m.diffuse.y * light.diffuse.y +
                           specular * m.specular.y * light.specular.y);
    c[2] += attenuation * (m.ambient.z * light.ambient.z + diffuse * m.diffuse.z * light.diffuse.z +
                           specular * m.specular.z * light.specular.z);
  }
  return Vec4{Clamp01(c[0]), Clamp01(c[1]), Clamp01(c[2]), Clamp01(m.diffuse.w)};
}

}  // namespace gl_web
