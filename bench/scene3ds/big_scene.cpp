/*
 * Builds a synthetic 3DS scene from fixed formulas and returns it as file bytes for the loaders to
 * read. A single scene description collects materials, then meshes, then animated nodes, and the
 * writer serialises it in one call at the end. The parts refer to each other by name, so the
 * generated material and mesh names must match wherever they are repeated.
 */
#include "big_scene.h"

#include <cmath>
#include <string>

#include "scene3ds_writer.h"

namespace w3 = scene3ds_writer;

std::vector<std::uint8_t> MakeBigScene() {
  // Vertex and face indices are stored in 16 bits, so kColumns * kRows (12,000) and kFaces must
  // each stay within 65,536.
  constexpr int kMeshes = 50, kColumns = 120, kRows = 100, kFaces = 20000, kKeys = 100;
  w3::SceneDesc desc;
  for (int m = 0; m < 5; ++m) {
    w3::MaterialDesc material;
    material.name = "Material" + std::to_string(m);
    material.diffuse[0] = 0.2f * m;
    material.texture.fileName = "tex" + std::to_string(m) + ".png";
    desc.materials.push_back(material);
  }
  for (int m = 0; m < kMeshes; ++m) {
    w3::MeshDesc mesh;
    mesh.name = "Mesh" + std::to_string(m);
    for (int r = 0; r < kRows; ++r) {
      for (int c = 0; c < kColumns; ++c) {
        const float x = c * 0.1f + m, y = r * 0.1f;
        mesh.vertices.insert(mesh.vertices.end(), {x, y, std::sin(x * 3.0f) * std::cos(y * 2.0f)});
        mesh.mapping.insert(mesh.mapping.end(), {c / float(kColumns), r / float(kRows)});
      }
    }
    // Each face takes four entries: three corners and a flag word. The grid's 119 * 99 cells could
    // give 23,562 triangles, so the size check stops at 20,000, four cells into row 84.
    for (int r = 0; r + 1 < kRows && mesh.faces.size() < 4u * kFaces; ++r) {
      for (int c = 0; c + 1 < kColumns && mesh.faces.size() < 4u * kFaces; ++c) {
        const auto i = static_cast<std::uint16_t>(r * kColumns + c);
        const auto right = static_cast<std::uint16_t>(i + 1);
        const auto down = static_cast<std::uint16_t>(i + kColumns);
        const auto across = static_cast<std::uint16_t>(down + 1);
        mesh.faces.insert(mesh.faces.end(), {i, right, across, 7});
        if (mesh.faces.size() < 4u * kFaces) mesh.faces.insert(mesh.faces.end(), {i, across, down, 7});
      }
    }
    w3::MaterialGroup group;
    // Mesh 7 uses Material2; the modulus must equal the number of materials made above.
    group.material = "Material" + std::to_string(m % 5);
    for (int f = 0; f < kFaces; ++f) group.faces.push_back(static_cast<std::uint16_t>(f));
    mesh.groups.push_back(group);
    desc.meshes.push_back(std::move(mesh));
  }
  desc.startFrame = 0;
  desc.endFrame = kKeys * 10;
  for (int n = 0; n < kMeshes; ++n) {
    w3::NodeDesc node;
    node.chunk = 0xB002;
    node.id = n;
    node.name = "Mesh" + std::to_string(n);
    // Parents form a binary tree: nodes 1 and 2 hang from 0, node 49 from 24. Without the special
    // case, node 0 would be its own parent, as -1 / 2 truncates to 0.
    node.parent = static_cast<std::int16_t>(n == 0 ? -1 : (n - 1) / 2);
    w3::TrackDesc position, rotation, scale;
    position.chunk = 0xB020;
    rotation.chunk = 0xB021;
    scale.chunk = 0xB022;
    for (int k = 0; k < kKeys; ++k) {
      const auto frame = static_cast<std::uint32_t>(k * 10);
      const float t = k * 0.1f + n;
      w3::KeyDesc p = w3::Key(frame, std::sin(t), std::cos(t), 0.1f * k);
      p.flags = 0x07;
      p.params[0] = 0.1f, p.params[1] = 0.2f, p.params[2] = -0.1f;
      position.keys.push_back(p);
      // The last three values form a unit vector: 0.36 + 0.64 = 1.
      rotation.keys.push_back(w3::Key(frame, 0.05f, 0.0f, 0.6f, 0.8f));
      scale.keys.push_back(w3::Key(frame, 1 + 0.01f * k, 1, 1));
    }
    node.tracks = {position, rotation, scale};
    desc.nodes.push_back(std::move(node));
  }
  return w3::WriteScene(desc);
}
