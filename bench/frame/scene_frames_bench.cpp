// The scene effects' frames, each alone in a Timeline (the show's light, fog
// and camera), as the engine draws them: update, draw, glFinish. And the
// load of the three scene files with the flags their effects use. Needs a
// GL context: run under xvfb-run -a or with SDL_VIDEODRIVER=offscreen.
// On a shared machine, LP_NUM_THREADS=0 makes llvmpipe render on the
// calling thread, so that the CPU column is the whole cost of a frame.
#include <benchmark/benchmark.h>

#include <GL/gl.h>

#include <vector>

#include "bench_display.h"
#include "demo/timeline.h"
#include "scene3ds/scene_library.h"

namespace {

// A frame of the show with only the effect of `slot`, at `position` (past
// its trigger). Arg: 0 plain, 1 the camera scene's fogged stretch.
void RenderSceneEffect(benchmark::State& state, TimelineSlot slot, MusicPosition position) {
  if (!RequireShowDisplay(state)) return;
  std::vector<TimelineEntry> table(kTimelineTable, kTimelineTable + TimelineSlotCount);
  for (TimelineEntry& entry : table) {
    if (entry.slot != slot) entry.create = nullptr;
  }
  ResetTimelineShared();
  Timeline timeline(table.data());
  if (timeline.Load() < 0) {
    state.SkipWithError("the effect did not load");
    return;
  }
  float time = 0.0f;
  timeline.Update(time, MakeMusicPosition(6, 0));  // the background has faded in from here
  for (int i = 0; i < 10; ++i) timeline.Update(time += 1.0f / 30.0f, MakeMusicPosition(6, 1 + i));
  for (auto _ : state) {
    time += 1.0f / 30.0f;
    timeline.Update(time, position);
    timeline.Draw();
    glFinish();
  }
  timeline.Unload();
}

void BM_HedraFrame(benchmark::State& state) { RenderSceneEffect(state, SlotHedra, MakeMusicPosition(12, 0)); }
void BM_MakaiFrame(benchmark::State& state) {
  if (state.range(0) == 0) {
    RenderSceneEffect(state, SlotMakai, MakeMusicPosition(18, 0));
    return;
  }
  // The fog cue is reached through the hidden stretch: one step per update.
  RenderSceneEffect(state, SlotMakai, MakeMusicPosition(28, 0));
}
void BM_GroupSceneFrame(benchmark::State& state) {
  RenderSceneEffect(state, SlotGroupScene, MakeMusicPosition(40, 0));
}
// Each run covers exactly one loop of the effect's animation (30 frames a
// second): every frame of the loop counts once, whatever the view.
BENCHMARK(BM_HedraFrame)->Iterations(100)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_MakaiFrame)->Arg(0)->Arg(1)->Iterations(100)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_GroupSceneFrame)->Iterations(150)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The three scene files loaded as their effects load them: with normals,
// normalised where the effect normalises.
void BM_LoadShowScenes(benchmark::State& state) {
  if (!RequireShowDisplay(state)) return;
  struct SceneFile {
    const char* name;
    std::uint32_t flags;
    bool normalise;
  };
  const SceneFile files[] = {{"styar.3ds", FlagHierarchy | FlagNormals, true},
                             {"makai.3ds", FlagHierarchy | FlagNormals | FlagSlerpRotation, true},
                             {"6scian2.3ds", FlagHierarchy | FlagNormals | FlagSlerpRotation, false}};
  for (auto _ : state) {
    for (const SceneFile& file : files) {
      SceneLibrary library(file.flags);
      Scene* scene = nullptr;
      library.NewScene(&scene);
      if (library.LoadScene(file.name, scene) != SceneOk) state.SkipWithError(file.name);
      if (file.normalise) library.NormaliseScene();
      library.FreeScene(scene);
      delete scene;
    }
  }
}
BENCHMARK(BM_LoadShowScenes)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
