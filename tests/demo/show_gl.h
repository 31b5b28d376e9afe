#pragma once
// The show's effects in a real GL context (Mesa under Xvfb): a 640 x 480
// window with the engine's default state and projection, the show's data on
// the search path, and a Timeline loaded from it that plays the song forward
// one update per row. Tests draw one effect at a time under the Timeline's
// camera and look at what it drew or left.
#include <memory>

#include "demo/timeline.h"
#include "gl_window_environment.h"
#include "platform/gl_api.h"
#include "scene3ds/scene_records.h"

constexpr int ShowWidth = 640;
constexpr int ShowHeight = 480;

// The window, the engine's state (smooth shading, back-face culling, depth
// test, 45 degree perspective) and the search path of the show's data.
class ShowGLEnvironment : public GLWindowEnvironment {
 public:
  explicit ShowGLEnvironment(const char* title) : GLWindowEnvironment(title, ShowWidth, ShowHeight) {}
  void SetUp() override;
};

class ShowPlayer {
 public:
  // A new Timeline, loaded as the engine loads it: the shared values of the
  // effects and the random generator as at program start.
  ShowPlayer();
  ResultCode loadResult = 0;

  // One Timeline update per row, from the row after the last one played up
  // to (order, row), at the song's time of each row.
  void PlayTo(int order, int row);
  float Time() const { return time_; }  // show time of the latest update
  MusicPosition Position() const { return position_; }

  template <class T>
  T* Get(TimelineSlot slot) {
    return static_cast<T*>(timeline_->Slot(slot));
  }

  // The Timeline's camera, then one effect's Draw.
  void DrawOne(TimelineSlot slot);

 private:
  std::unique_ptr<Timeline> timeline_;
  float time_ = 0.0f;
  MusicPosition position_ = -1;
};

// True when the texture's level 0 holds the same RGB texels as `file` loaded
// afresh (the same gamma; alpha left out of the comparison).
bool TextureShowsFile(GLuint texture, const char* file);

// The sixth character of the texture map's file name of the material of the
// mesh's first face, 0 when there is none (the group scene picks its picture
// by it).
char PictureDigitOf(const Scene& scene, const Mesh& mesh);
