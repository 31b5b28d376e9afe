/*
 * Collects one sample per frame and turns the run into a single line of text. Add only appends, so
 * samples_ stays in drawing order; Summary works on copies, one sorted for the percentiles and one
 * partly sorted for the slowest frames. Times are kept in seconds and printed in milliseconds.
 */
#include "app/frame_stats.h"

#include <algorithm>
#include <cstdio>

void FrameStats::Add(double renderSeconds, std::int32_t position) {
  samples_.push_back(FrameSample{renderSeconds, position, samples_.size()});
}

std::string FrameStats::Summary(std::size_t slowest) const {
  char line[256];
  // Without this return, front, back and the rank lookup below would read an empty vector.
  if (samples_.empty()) return "frames 0";
  std::vector<double> times;
  times.reserve(samples_.size());
  for (const FrameSample& s : samples_) times.push_back(s.renderSeconds * 1000.0);
  std::sort(times.begin(), times.end());
  // Nearest-rank percentiles.
  auto rank = [&](double p) {
    // Rounds up to a rank counted from 1: five frames at 0.5 give 3.499999, so rank 3 and
    // times[2]; four frames give rank 2, the lower of the middle two.
    std::size_t k = static_cast<std::size_t>(p * static_cast<double>(times.size()) + 0.999999);
    return times[std::min(times.size(), std::max<std::size_t>(k, 1)) - 1];
  };
  // The first frame apart: whatever the start left undone it pays for.
  std::snprintf(line, sizeof line, "frames %zu; render ms min %.3f, median %.3f, p99 %.3f, max %.3f, first %.3f",
                times.size(), times.front(), rank(0.5), rank(0.99), times.back(),
                samples_.front().renderSeconds * 1000.0);
  std::string text = line;

  std::vector<FrameSample> worst = samples_;
  std::size_t n = std::min(slowest, worst.size());
  std::partial_sort(worst.begin(), worst.begin() + static_cast<std::ptrdiff_t>(n), worst.end(),
                    [](const FrameSample& a, const FrameSample& b) { return a.renderSeconds > b.renderSeconds; });
  text += "; slowest:";
  for (std::size_t i = 0; i < n; ++i) {
    const FrameSample& s = worst[i];
    // A negative value means no music position. Otherwise 327740, for example, splits into order 5
    // and row 60.
    if (s.position < 0) {
      std::snprintf(line, sizeof line, "%s #%llu %.3f ms at no position", i ? "," : "",
                    static_cast<unsigned long long>(s.index), s.renderSeconds * 1000.0);
    } else {
      std::snprintf(line, sizeof line, "%s #%llu %.3f ms at order %d row %d", i ? "," : "",
                    static_cast<unsigned long long>(s.index), s.renderSeconds * 1000.0, s.position >> 16,
                    s.position & 0xFFFF);
    }
    text += line;
  }
  return text;
}
