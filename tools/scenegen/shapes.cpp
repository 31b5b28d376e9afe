// Solids for the show's scenes. Each face is emitted with its own corners, and
// its winding is chosen from an outward direction the caller knows, so no
// solid depends on getting corner order right by hand.
#include "shapes.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace scenegen {

namespace w3 = scene3ds_writer;

Vec operator+(Vec a, Vec b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Vec operator-(Vec a, Vec b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec operator*(Vec a, double s) { return {a.x * s, a.y * s, a.z * s}; }
double Dot(Vec a, Vec b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vec Cross(Vec a, Vec b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
Vec Unit(Vec a) { return a * (1.0 / std::sqrt(Dot(a, a))); }

void MeshBuilder::Corner(Vec p, double u, double v) {
  mesh_.vertices.insert(mesh_.vertices.end(),
                        {static_cast<float>(p.x), static_cast<float>(p.y), static_cast<float>(p.z)});
  mesh_.mapping.insert(mesh_.mapping.end(), {static_cast<float>(u), static_cast<float>(v)});
}

void MeshBuilder::Triangle(Vec a, Vec b, Vec c, Vec outward, const double uv[6]) {
  const auto first = static_cast<std::uint16_t>(mesh_.vertices.size() / 3);
  Corner(a, uv[0], uv[1]);
  Corner(b, uv[2], uv[3]);
  Corner(c, uv[4], uv[5]);
  const bool counterClockwise = Dot(Cross(b - a, c - a), outward) > 0.0;
  const std::uint16_t second = counterClockwise ? first + 1 : first + 2;
  const std::uint16_t third = counterClockwise ? first + 2 : first + 1;
  mesh_.faces.insert(mesh_.faces.end(), {first, second, third, 0x0007});
}

void MeshBuilder::Quad(Vec p0, Vec p1, Vec p2, Vec p3, Vec outward, double us, double vs) {
  const double t1[6] = {0, 0, us, 0, us, vs};
  const double t2[6] = {0, 0, us, vs, 0, vs};
  Triangle(p0, p1, p2, outward, t1);
  Triangle(p0, p2, p3, outward, t2);
}

w3::MeshDesc MeshBuilder::Finish(const std::string& name, const std::string& material) const {
  w3::MeshDesc mesh = mesh_;
  mesh.name = name;
  w3::MaterialGroup group{material, {}};
  for (std::size_t f = 0; f < mesh.faces.size() / 4; ++f) {
    group.faces.push_back(static_cast<std::uint16_t>(f));
  }
  mesh.groups = {group};
  return mesh;
}

w3::MeshDesc StarMesh(const std::string& name, const std::string& material, double size) {
  const double phi = (1.0 + std::sqrt(5.0)) / 2.0;
  // The dodecahedron's twenty corners and its twelve face directions (the
  // corners of its dual icosahedron, (0, +-phi, +-1) and their cyclic turns).
  std::vector<Vec> corners;
  for (int i = 0; i < 8; ++i) corners.push_back({i & 1 ? 1.0 : -1.0, i & 2 ? 1.0 : -1.0, i & 4 ? 1.0 : -1.0});
  for (int i = 0; i < 4; ++i) {
    const double a = i & 1 ? 1 / phi : -1 / phi, b = i & 2 ? phi : -phi;
    corners.push_back({0, a, b});
    corners.push_back({a, b, 0});
    corners.push_back({b, 0, a});
  }
  std::vector<Vec> directions;
  for (int i = 0; i < 4; ++i) {
    const double a = i & 1 ? phi : -phi, b = i & 2 ? 1.0 : -1.0;
    directions.push_back(Unit({0, a, b}));
    directions.push_back(Unit({a, b, 0}));
    directions.push_back(Unit({b, 0, a}));
  }
  // Each spike rises over one face to where the planes of the five
  // neighbouring faces meet: sqrt(5) times the core's inradius, because
  // neighbouring face normals meet at an angle whose cosine is 1/sqrt(5).
  std::vector<std::pair<Vec, std::vector<Vec>>> spikes;
  double reach = 0.0;
  for (const Vec& n : directions) {
    std::vector<Vec> face = corners;
    std::sort(face.begin(), face.end(), [&](Vec a, Vec b) { return Dot(a, n) > Dot(b, n); });
    face.resize(5);
    const double inradius = Dot(face[0], n);
    const Vec apex = n * (inradius * std::sqrt(5.0));
    const Vec centre = n * inradius;
    const Vec e1 = Unit(face[0] - centre), e2 = Cross(n, e1);
    std::sort(face.begin(), face.end(), [&](Vec a, Vec b) {
      return std::atan2(Dot(a - centre, e2), Dot(a - centre, e1)) <
             std::atan2(Dot(b - centre, e2), Dot(b - centre, e1));
    });
    spikes.push_back({apex, face});
    reach = std::max({reach, std::fabs(apex.x), std::fabs(apex.y), std::fabs(apex.z)});
  }
  const double scale = size / (2.0 * reach);
  MeshBuilder builder;
  for (std::size_t s = 0; s < spikes.size(); ++s) {
    const Vec apex = spikes[s].first * scale;
    const std::vector<Vec>& face = spikes[s].second;
    // Each spike takes its own strip of the facet picture.
    const double u0 = 0.3 * static_cast<double>(s % 4), v0 = 0.25 * static_cast<double>(s / 4);
    for (int i = 0; i < 5; ++i) {
      const Vec b = face[i] * scale, c = face[(i + 1) % 5] * scale;
      const double uv[6] = {u0 + 0.5, v0, u0, v0 + 1.0, u0 + 1.0, v0 + 1.0};
      // Outward is away from the centre, seen from the triangle's centroid.
      builder.Triangle(apex, b, c, apex + b + c, uv);
    }
  }
  return builder.Finish(name, material);
}

w3::MeshDesc RingMesh(const std::string& name, const std::string& material, Vec axis, Vec up,
                      double outer, double inner, double mouth, double depth, int sides) {
  const double pi = 3.14159265358979323846;
  const Vec side = Cross(axis, up);
  const Vec front = axis * (depth / 2), back = axis * (-depth / 2);
  MeshBuilder builder;
  for (int i = 0; i < sides; ++i) {
    const double a0 = 2 * pi * i / sides, a1 = 2 * pi * (i + 1) / sides;
    const Vec d0 = up * std::cos(a0) + side * std::sin(a0);
    const Vec d1 = up * std::cos(a1) + side * std::sin(a1);
    const Vec o0 = d0 * outer, o1 = d1 * outer, i0 = d0 * inner, i1 = d1 * inner;
    const Vec m0 = d0 * mouth, m1 = d1 * mouth;
    const double around = outer / inner;  // the outer band is longer: more picture
    builder.Quad(o0 + front, o1 + front, i1 + front, i0 + front, axis, 1.0, 0.4);
    builder.Quad(o0 + back, m0 + back, m1 + back, o1 + back, axis * -1.0, 1.0, 0.4);
    builder.Quad(o0 + back, o1 + back, o1 + front, o0 + front, d0 + d1, around, 0.3);
    // The wall of the hole faces the axis, and leans back towards the mouth
    // as far as the mouth is wider than the far end.
    builder.Quad(m0 + back, i0 + front, i1 + front, m1 + back, (d0 + d1) * -1.0, 1.0, 0.3);
  }
  return builder.Finish(name, material);
}

void AddBox(MeshBuilder* builder, Vec centre, Vec ex, Vec ey, Vec ez, double hx, double hy,
            double hz, double map) {
  const Vec x = ex * hx, y = ey * hy, z = ez * hz;
  const Vec c = centre;
  builder->Quad(c + x - y - z, c + x + y - z, c + x + y + z, c + x - y + z, ex, map, map);
  builder->Quad(c - x - y - z, c - x - y + z, c - x + y + z, c - x + y - z, ex * -1.0, map, map);
  builder->Quad(c - x + y - z, c - x + y + z, c + x + y + z, c + x + y - z, ey, map, map);
  builder->Quad(c - x - y - z, c + x - y - z, c + x - y + z, c - x - y + z, ey * -1.0, map, map);
  builder->Quad(c - x - y + z, c + x - y + z, c + x + y + z, c - x + y + z, ez, map, map);
  builder->Quad(c - x - y - z, c - x + y - z, c + x + y - z, c + x - y - z, ez * -1.0, map, map);
}

w3::MeshDesc PyramidMesh(const std::string& name, const std::string& material, double base,
                         double height) {
  const double h = base / 2, z0 = -height / 2;
  const Vec apex{0, 0, height / 2};
  const Vec corners[4] = {{-h, -h, z0}, {h, -h, z0}, {h, h, z0}, {-h, h, z0}};
  MeshBuilder builder;
  for (int i = 0; i < 4; ++i) {
    const Vec b = corners[i], c = corners[(i + 1) % 4];
    const double uv[6] = {0.5, 0.0, 0.0, 1.0, 1.0, 1.0};
    builder.Triangle(apex, b, c, (b + c) * 0.5 + Vec{0, 0, -z0}, uv);
  }
  builder.Quad(corners[0], corners[3], corners[2], corners[1], Vec{0, 0, -1});
  return builder.Finish(name, material);
}

}  // namespace scenegen
