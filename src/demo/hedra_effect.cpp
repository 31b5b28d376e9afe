#include "demo/hedra_effect.h"

#include <initializer_list>
#include <new>

#include "demo/scene_effect_support.h"
#include "texture/texture.h"

namespace {

constexpr const char* kSceneFile = "styar.3ds";
constexpr float kLoopFrames = 100.0f;

}  // namespace

HedraEffect::HedraEffect() : library_(new SceneLibrary(FlagHierarchy | FlagNormals)) {}

HedraEffect::~HedraEffect() { ReleaseEffectScene(library_.get(), &scene_); }

Effect* CreateHedraEffect() { return new (std::nothrow) HedraEffect(); }

ResultCode HedraEffect::Load() {
  if (LoadEffectScene(library_.get(), kSceneFile, true, &scene_) < 0) return E_FAIL;
  mesh_ = static_cast<Mesh*>(FindSceneRecord(library_.get(), "Hedra01", WorldMesh, kSceneFile));
  if (mesh_ == nullptr) {
    ReleaseEffectScene(library_.get(), &scene_);
    return E_FAIL;
  }
  texture = LoadTexture("styar.png", -1, -1, nullptr, GL_REPEAT, GL_LINEAR_MIPMAP_LINEAR, GL_LINEAR);
  displayList = glGenLists(1);
  glNewList(displayList, GL_COMPILE);
  glEnable(GL_NORMALIZE);
  glBegin(GL_TRIANGLES);
  for (int f = 0; f < mesh_->faceCount; ++f) {
    const MeshFace& face = mesh_->faces[f];
    // One normal per face: the polyhedron is flat-shaded.
    glNormal3fv(&face.normal.x);
    for (const MeshVertex* vertex : {face.va, face.vc, face.vb}) {
      glTexCoord2f(vertex->u, vertex->v);
      glVertex3fv(&vertex->position.x);
    }
  }
  glEnd();
  glDisable(GL_NORMALIZE);
  glEndList();
  loaded = true;
  WarmUpDraw(this);
  return S_OK;
}

ResultCode HedraEffect::Unload() {
  mesh_ = nullptr;
  ReleaseEffectScene(library_.get(), &scene_);
  return S_OK;
}

void HedraEffect::Update(float time, MusicPosition now) {
  Effect::Update(time, now);
  frameCopy = localFrame;
  if (frameCopy < 0.0f) {
    if (frameCopy < NotStarted && loaded) {
      glDeleteTextures(1, &texture);
      glDeleteLists(displayList, 1);
      loaded = false;
    }
    return;
  }
  frameCopy = WrapFrame(frameCopy, kLoopFrames);
  if (scene_ != nullptr) {
    library_->SetFrame(frameCopy);  // a frame outside the segment keeps the last one
    library_->UpdateScene();
  }

  xOffset = position <= HedraJumpCue ? HedraLeftX : HedraRightX;
  // The slide is timed from the cue row; a frame that skips the row (a slow
  // frame, a jump in the music) starts it on the first update past the row
  // instead of from local time 0, which would throw the object off screen.
  if (position == HedraSlideCue || (position > HedraSlideCue && !slideStartSeen)) {
    slideStart = localTime;
    slideStartSeen = true;
  }
  if (position > HedraSlideCue) {
    xOffset += (localTime - slideStart) * HedraSlideDistance / duration;
  }
}

void HedraEffect::Draw() {
  if (frameCopy < 0.0f || mesh_ == nullptr) return;
  glShadeModel(GL_FLAT);
  glBindTexture(GL_TEXTURE_2D, texture);
  glEnable(GL_TEXTURE_2D);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  const GLfloat ambient[4] = {0.1765f, 0.063f, 0.063f, 1.0f};
  const GLfloat diffuse[4] = {0.8f, 0.8f, 0.8f, 0.8f};
  const GLfloat specular[4] = {1.0f, 1.0f, 1.0f, 1.0f};
  glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, 60.0f);
  glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, ambient);
  glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, diffuse);
  glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, specular);
  glPushMatrix();
  glTranslatef(xOffset, HedraY, 0.0f);
  RotateByOrientation(mesh_->rotation);
  glCallList(displayList);
  glShadeModel(GL_SMOOTH);
  glPopMatrix();
}
