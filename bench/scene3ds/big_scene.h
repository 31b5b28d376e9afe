#pragma once
// The large scene of the scene-library benchmarks, made with our writer:
// 50 meshes of 12,000 vertices and 20,000 faces (600,000 and 1,000,000 in
// all) with mapping coordinates and a material group each, and 50 object
// nodes in a hierarchy with position, rotation and scale tracks of 100 keys.
#include <cstdint>
#include <vector>

std::vector<std::uint8_t> MakeBigScene();
