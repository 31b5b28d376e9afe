#pragma once
// Frame statistics: the render time of every frame (update, draw, glFinish;
// not the swap, which waits for the display) with the music position it was
// drawn at, summarised at the end of a run so that the cost of each effect
// can be found by its position.
#include <cstdint>
#include <string>
#include <vector>

struct FrameSample {
  double renderSeconds;
  std::int32_t position;  // order << 16 | row
  std::uint64_t index;    // frame number from 0
};

class FrameStats {
 public:
  void Add(double renderSeconds, std::int32_t position);
  std::size_t Count() const { return samples_.size(); }
  // "frames N; render ms min a, median b, p99 c, max d, first f; slowest: #i
  // e ms at order o row r, ..." (f: frame 0's time; the `slowest` worst
  // frames). "frames 0" when empty.
  std::string Summary(std::size_t slowest = 5) const;

 private:
  std::vector<FrameSample> samples_;
};
