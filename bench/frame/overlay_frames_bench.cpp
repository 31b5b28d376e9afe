// The show's frame at the busiest moment of each flat overlay: full-screen
// textured quads, blended circles and fade quads are the costly part of a
// software renderer's frame. Each case plays the show's timeline up to its
// moment (updates only), then times the frame there as the show's -stats do:
// timeline update and draw, glFinish (not the swap). The moment is held: the
// same show time and music position every iteration.
//
// The budget is 11.7 ms a frame (85 frames a second). "Time" is the wall
// clock; "CPU" is the whole process's, the renderer's worker threads
// included, which a machine busy with other work inflates far less. Run
// under an X server (xvfb-run -a) or with SDL_VIDEODRIVER=offscreen.
#include <benchmark/benchmark.h>

#include <GL/gl.h>

#include "bench_display.h"
#include "demo/bars_effect.h"
#include "demo/disc_ring_effect.h"
#include "demo/flash_effect.h"
#include "demo/random.h"
#include "demo/timeline.h"

namespace {

// The song's pace: 64 rows an order, 2.727 s an order (tempo 176, speed 3).
constexpr double SecondsPerRow = 7.5 / 176.0;

MusicPosition SongPositionAt(double seconds) {
  int rows = static_cast<int>(seconds / SecondsPerRow + 1e-6);
  return MakeMusicPosition(rows / 64, rows % 64);
}

double SongSeconds(int order, int row) { return (order * 64 + row) * SecondsPerRow; }

struct Moment {
  const char* name;
  double seconds;
};

// The final picture starts at order 50; u = 0.75 of its 17.58 s.
const Moment kMoments[] = {
    {"logo fade-in, circles (1.175 s)", 1.175},
    {"logo fade-out, circles (22.5 s)", 22.5},
    {"flash over the bars (10:0)", SongSeconds(10, 0)},
    {"bars and four discs (34:16)", SongSeconds(34, 16)},
    {"picture under its flash (38:0)", SongSeconds(38, 0)},
    {"picture (38:16)", SongSeconds(38, 16)},
    {"final picture fading (u 0.75)", SongSeconds(50, 0) + 0.75 * 17.58},
};

void BM_OverlayFrame(benchmark::State& state) {
  if (!RequireShowDisplay(state)) return;
  const Moment& moment = kMoments[state.range(0)];
  // As at program start: the shared generator and the effects' shared values.
  RandomSeed(1);
  ResetTimelineShared();
  ResetFlashShared();
  ResetBarsShared();
  ResetDiscRingShared();
  // The engine's default state, as its start sequence leaves it.
  glEnable(GL_CULL_FACE);
  glEnable(GL_DEPTH_TEST);

  Timeline timeline;
  if (timeline.Load() < 0) {
    state.SkipWithError("the timeline did not load");
    return;
  }
  // Up to the moment at 30 frames a second, then the moment itself.
  const float time = static_cast<float>(moment.seconds);
  const MusicPosition position = SongPositionAt(moment.seconds + 1e-4);
  for (int frame = 0; frame / 30.0 < moment.seconds; ++frame) {
    timeline.Update(static_cast<float>(frame / 30.0), SongPositionAt(frame / 30.0));
  }
  timeline.Update(time, position);
  timeline.Draw();
  glFinish();

  for (auto _ : state) {
    timeline.Update(time, position);
    timeline.Draw();
    glFinish();
  }
  timeline.Unload();
  state.SetLabel(moment.name);
}
BENCHMARK(BM_OverlayFrame)
    ->DenseRange(0, static_cast<int>(sizeof kMoments / sizeof kMoments[0]) - 1)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

}  // namespace
