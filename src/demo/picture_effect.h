#pragma once
// Three pictures shown one at a time over the whole view for half a pattern
// each: mime03_s.png at order 38, mime02_s.png at order 42, mime01_s.png at
// order 44, each from row 0 to row 32 of its order; every appearance and
// disappearance falls on a white flash. Drawn just before the flash, over all
// the 3D effects, with the decal environment: an opaque picture replaces what
// lies beneath it. GL_TEXTURE_2D stays enabled after it.
//
// Started hidden at its trigger; the cue list ends it after the third
// picture, one cue per update. The textures are released by the first update
// after the end.

#include "demo/effect.h"
#include "platform/gl_api.h"

struct PictureCue {
  MusicPosition position;
  enum Action { Show, Hide, ShowPrevious, HideAndEnd } action;
};

constexpr int PictureCueCount = 6;
extern const PictureCue kPictureCues[PictureCueCount];

constexpr int PictureCount = 3;
extern const char* const kPictureFiles[PictureCount];  // by texture index

class PictureEffect : public Effect {
 public:
  // Loads the three pictures (a failed one is left out of the drawing),
  // hidden, the last picture first. Always 0.
  ResultCode Load() override;
  void Update(float time, MusicPosition position) override;
  void Draw() override;

  int step = 0;  // index of the next cue in kPictureCues; PictureCueCount when all are taken
  bool hidden = true;
  int picture = PictureCount - 1;  // index of the texture shown
  float frameCopy = 0.0f;
  bool loaded = false;
  GLuint textures[PictureCount] = {0, 0, 0};
};

// The timeline's creator: a new PictureEffect, or null when memory runs out.
Effect* CreatePictureEffect();
