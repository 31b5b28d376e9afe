/*
 * Steps through a fixed cue table that shows and hides full-view pictures. Update takes the next
 * cue once the music reaches it and changes hidden and picture; Draw only reads them. Table and
 * start index belong together: Load starts at the last picture and the table's ShowPrevious
 * entries count down from there.
 */
#include "demo/picture_effect.h"

#include <new>

#include "demo/overlay.h"

const PictureCue kPictureCues[PictureCueCount] = {
    {MakeMusicPosition(38, 0), PictureCue::Show},  // mime03_s.png
    {MakeMusicPosition(38, 32), PictureCue::Hide},
    {MakeMusicPosition(42, 0), PictureCue::ShowPrevious},  // mime02_s.png
    {MakeMusicPosition(42, 32), PictureCue::Hide},
    {MakeMusicPosition(44, 0), PictureCue::ShowPrevious},  // mime01_s.png
    {MakeMusicPosition(44, 32), PictureCue::HideAndEnd},
};

const char* const kPictureFiles[PictureCount] = {"mime01_s.png", "mime02_s.png", "mime03_s.png"};

Effect* CreatePictureEffect() { return new (std::nothrow) PictureEffect; }

ResultCode PictureEffect::Load() {
  for (int i = 0; i < PictureCount; ++i) textures[i] = LoadOverlayTexture(kPictureFiles[i], DropImageAlpha);
  loaded = true;
  picture = PictureCount - 1;
  hidden = true;
  step = 0;
  return 0;
}

void PictureEffect::Update(float time, MusicPosition newPosition) {
  Effect::Update(time, newPosition);
  frameCopy = localFrame;
  if (frameCopy < 0.0f) {
    // Once the textures are deleted, loaded is false and later updates before the start or after
    // the end return here.
    if (!(frameCopy < -1.0f && loaded)) return;
    glDeleteTextures(PictureCount, textures);
    loaded = false;
    // The rest of this update still runs, but nothing of it is drawn.
  }

  // The step test comes first because kPictureCues[PictureCueCount] lies past the table's end.
  if (step >= PictureCueCount || position < kPictureCues[step].position) return;
  switch (kPictureCues[step].action) {
    case PictureCue::Show:
      hidden = false;
      break;
    case PictureCue::Hide:
      hidden = true;
      break;
    case PictureCue::ShowPrevious:
      hidden = false;
      // Two such cues take picture from 2 to 1 to 0; a third in the table would index before
      // textures[0].
      --picture;
      break;
    case PictureCue::HideAndEnd:
      hidden = true;
      duration = 0.0f;  // Over from the next update
      break;
  }
  ++step;
}

void PictureEffect::Draw() {
  if (frameCopy < 0.0f || hidden) return;
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_LIGHTING);
  glDepthMask(GL_FALSE);
  GLuint texture = textures[picture];
  glBindTexture(GL_TEXTURE_2D, texture);
  glEnable(GL_TEXTURE_2D);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_DECAL);
  // Just covers the view (y +-0.828, x +-1.104 in the plane z = 0); drawn
  // with the timeline's view matrix.
  if (texture != 0) DrawTexturedQuad(1.1066667f, 0.83f);
  glEnable(GL_LIGHTING);
  glEnable(GL_DEPTH_TEST);
  glDepthMask(GL_TRUE);
}
