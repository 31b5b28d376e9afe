#pragma once
// Shared by the scene fuzz targets: writes the input where the vfs finds it,
// loads it with LoadScene and animates what loaded, then frees everything.
#include <cstddef>
#include <cstdint>
#include <vector>

// Creates a scratch directory and puts it on the search path.
void SceneFuzzSetUp();
// Saves `bytes` as "fuzz.3ds", loads it with the given library flags and,
// when it loads, updates a few frames inside and outside the segment.
void LoadAndAnimate(const std::vector<std::uint8_t>& bytes, std::uint32_t flags);
