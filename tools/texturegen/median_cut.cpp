/*
 * Counts the distinct colours of a picture, groups them by repeated splitting, then averages each
 * group and maps the pixels to the groups. The boxes are ranges over one shared vector: sorting
 * for a split reorders colours inside that box alone, so the other boxes stay valid. Ordered maps
 * and a full tie-break in the sort keep the result repeatable.
 */
#include "median_cut.h"

#include <algorithm>
#include <map>

namespace {

struct Counted {
  Rgb8 colour;
  std::uint32_t count = 0;
};

std::uint8_t Channel(const Rgb8& c, int channel) { return channel == 0 ? c.r : channel == 1 ? c.g : c.b; }

// Packs a colour into one number that is unique to it: (1, 2, 3) gives 66051. The same key counts,
// sorts and looks up colours.
std::uint32_t Key(const Rgb8& c) { return std::uint32_t(c.r) << 16 | std::uint32_t(c.g) << 8 | c.b; }

// A box is a range [begin, end) of the distinct colours.
struct Box {
  std::size_t begin = 0, end = 0;
  int widestChannel = 0;
  int range = 0;  // of the widest channel; 0 when the box holds one colour
};

Box Measure(const std::vector<Counted>& colours, std::size_t begin, std::size_t end) {
  Box box{begin, end, 0, 0};
  for (int channel = 0; channel < 3; ++channel) {
    int low = 255, high = 0;
    for (std::size_t i = begin; i < end; ++i) {
      low = std::min<int>(low, Channel(colours[i].colour, channel));
      high = std::max<int>(high, Channel(colours[i].colour, channel));
    }
    // The strict comparison settles ties in favour of red, then green.
    if (high - low > box.range) {
      box.range = high - low;
      box.widestChannel = channel;
    }
  }
  return box;
}

// Sorts the box along its widest channel and returns the split point: the
// first colour past half the box's pixels, kept inside (begin, end) so both
// halves hold at least one colour.
std::size_t SplitPoint(std::vector<Counted>* colours, const Box& box) {
  const int channel = box.widestChannel;
  std::sort(colours->begin() + box.begin, colours->begin() + box.end, [channel](const Counted& x, const Counted& y) {
    const int cx = Channel(x.colour, channel), cy = Channel(y.colour, channel);
    // Keys differ between distinct colours, so equal channel values still have one fixed order,
    // which std::sort alone would not promise.
    return cx != cy ? cx < cy : Key(x.colour) < Key(y.colour);
  });
  std::uint64_t total = 0;
  for (std::size_t i = box.begin; i < box.end; ++i) total += (*colours)[i].count;
  std::uint64_t seen = 0;
  std::size_t split = box.begin + 1;
  for (std::size_t i = box.begin; i < box.end; ++i) {
    seen += (*colours)[i].count;
    // With counts 5, 1, 1 the split falls after the first colour. With 1, 1, 5 it would fall at
    // the end, and the clamp below moves it back by one.
    if (2 * seen >= total) {
      split = i + 1;
      break;
    }
  }
  return std::min(std::max(split, box.begin + 1), box.end - 1);
}

}  // namespace

IndexedPicture MedianCut(const std::vector<Rgb8>& pixels, int maxColours) {
  IndexedPicture picture;
  if (pixels.empty()) return picture;
  std::map<std::uint32_t, std::uint32_t> counts;
  for (const Rgb8& p : pixels) ++counts[Key(p)];
  std::vector<Counted> colours;
  for (const auto& [key, count] : counts)
    colours.push_back({Rgb8{std::uint8_t(key >> 16), std::uint8_t(key >> 8), std::uint8_t(key)}, count});

  std::vector<Box> boxes = {Measure(colours, 0, colours.size())};
  while (int(boxes.size()) < maxColours) {
    auto widest = std::max_element(boxes.begin(), boxes.end(),
                                   [](const Box& x, const Box& y) { return x.range < y.range; });
    // Distinct colours differ in some channel, so a widest range of 0 means that no box can be
    // split further.
    if (widest->range == 0) break;
    // A copy, because the next assignment overwrites the box while its end is still needed.
    const Box box = *widest;
    const std::size_t split = SplitPoint(&colours, box);
    *widest = Measure(colours, box.begin, split);
    boxes.push_back(Measure(colours, split, box.end));
  }

  std::map<std::uint32_t, std::uint8_t> entryOf;
  for (const Box& box : boxes) {
    std::uint64_t sum[3] = {0, 0, 0}, weight = 0;
    for (std::size_t i = box.begin; i < box.end; ++i) {
      const Counted& c = colours[i];
      for (int channel = 0; channel < 3; ++channel) sum[channel] += std::uint64_t(Channel(c.colour, channel)) * c.count;
      weight += c.count;
      // The palette's size before the push is this box's index; with at most 256 boxes it fits a
      // byte.
      entryOf[Key(c.colour)] = std::uint8_t(picture.palette.size());
    }
    // Adding half the weight rounds to nearest: one pixel of 10 and one of 11 give (21 + 1) / 2 =
    // 11. The weight is at least 1, as no box is empty.
    auto mean = [&](int channel) { return std::uint8_t((sum[channel] + weight / 2) / weight); };
    picture.palette.push_back(Rgb8{mean(0), mean(1), mean(2)});
  }
  picture.indices.reserve(pixels.size());
  for (const Rgb8& p : pixels) picture.indices.push_back(entryOf[Key(p)]);
  return picture;
}
