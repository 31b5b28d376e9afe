#pragma once
// The solids scenegen builds meshes from, in the file's axes (z up). Every
// face is wound counter-clockwise seen from outside, the 3DS convention; the
// show draws faces in reversed order in its own axes (y and z swapped, a
// mirror), which makes these faces the front faces. Faces do not share
// vertices, so each flat face keeps its own normal and its own mapping.
#include <string>

#include "scene3ds_writer.h"

namespace scenegen {

struct Vec {
  double x, y, z;
};
Vec operator+(Vec a, Vec b);
Vec operator-(Vec a, Vec b);
Vec operator*(Vec a, double s);
double Dot(Vec a, Vec b);
Vec Cross(Vec a, Vec b);
Vec Unit(Vec a);

// Collects faces of one mesh.
class MeshBuilder {
 public:
  // A flat quad whose corners p0..p3 go round its edge; its front faces
  // `outward`. Mapped to the square (0,0)..(us,vs).
  void Quad(Vec p0, Vec p1, Vec p2, Vec p3, Vec outward, double us = 1, double vs = 1);
  // A triangle with its own mapping per corner (u, v pairs).
  void Triangle(Vec a, Vec b, Vec c, Vec outward, const double uv[6]);
  scene3ds_writer::MeshDesc Finish(const std::string& name, const std::string& material) const;

 private:
  void Corner(Vec p, double u, double v);
  scene3ds_writer::MeshDesc mesh_;
};

// The small stellated dodecahedron: twelve five-sided spikes on a
// dodecahedron, their faces in the planes of the core's faces. Its extent is
// the same on the three axes; `size` is that extent.
scene3ds_writer::MeshDesc StarMesh(const std::string& name, const std::string& material,
                                   double size);

// A many-sided ring (a gate) centred on the origin around `axis`; `up` is a
// unit vector across the axis that fixes where the first side starts. The
// hole narrows from `mouth` on the face that looks against the axis (the side
// a traveller along the axis comes from) to `inner` on the other face; with
// `mouth` equal to `inner` its wall runs straight through.
scene3ds_writer::MeshDesc RingMesh(const std::string& name, const std::string& material,
                                   Vec axis, Vec up, double outer, double inner, double mouth,
                                   double depth, int sides);

// A box centred on `centre` with edges along the unit vectors ex, ey, ez
// (a right-handed set) and half sizes hx, hy, hz. Each side shows the square
// (0,0)..(map,map) of its picture.
void AddBox(MeshBuilder* builder, Vec centre, Vec ex, Vec ey, Vec ez, double hx, double hy,
            double hz, double map = 1);

// A square pyramid standing on the z = -h/2 plane, apex at z = +h/2.
scene3ds_writer::MeshDesc PyramidMesh(const std::string& name, const std::string& material,
                                      double base, double height);

}  // namespace scenegen
