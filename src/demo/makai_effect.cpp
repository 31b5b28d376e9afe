/*
 * Plays a keyframed scene through its own moving camera, with a small state machine that shows,
 * hides and fogs it. Load finds the camera and textures; a running Update poses the library's
 * records and advances step, and Draw reads the camera, the meshes, step and fog from there. As
 * the camera record lives in the scene, camera_ being non-null also tells Draw that scene_ can be
 * walked.
 */
#include "demo/makai_effect.h"

#include <new>

#include "demo/scene_effect_support.h"
#include "platform/gl_api.h"
#include "texture/texture.h"

namespace {

constexpr const char* kSceneFile = "makai.3ds";
constexpr float kLoopFrames = 100.0f;
// The meshes are drawn from their normalised vertices, scaled back to the
// scene's size (the scene spans 20 units), in a view scaled by 0.2.
constexpr float kMeshScale = 20.0f;
constexpr float kViewScale = 0.2f;

}  // namespace

// The first four characters are checked for the terminator, so a short name is not read past its
// end. "Box05" is marked; "Box5" is not, since its fifth character is the terminator.
bool IsMarkedMeshName(const char* name) {
  if (name == nullptr) return false;
  for (int i = 0; i < 4; ++i) {
    if (name[i] == '\0') return false;
  }
  return name[4] == '5';
}

MakaiEffect::MakaiEffect()
    : library_(new SceneLibrary(FlagHierarchy | FlagNormals | FlagSlerpRotation)) {}

MakaiEffect::~MakaiEffect() { ReleaseEffectScene(library_.get(), &scene_); }

Effect* CreateMakaiEffect() { return new (std::nothrow) MakaiEffect(); }

ResultCode MakaiEffect::Load() {
  if (LoadEffectScene(library_.get(), kSceneFile, true, &scene_) < 0) return E_FAIL;
  camera_ = static_cast<Camera*>(FindSceneRecord(library_.get(), "Camera01", WorldCamera, kSceneFile));
  if (camera_ == nullptr) {
    ReleaseEffectScene(library_.get(), &scene_);
    return E_FAIL;
  }
  textures[0] = LoadTexture("makai1.png", -1, -1, nullptr, GL_REPEAT, GL_LINEAR_MIPMAP_LINEAR, GL_LINEAR);
  textures[1] = LoadTexture("makai2.png", -1, -1, nullptr, GL_REPEAT, GL_LINEAR_MIPMAP_LINEAR, GL_LINEAR);
  loaded = true;
  // Both ways the scene is drawn: clear, and in fog.
  fog = true;
  WarmUpDraw(this);
  // The clear pass goes last so that fog is left false, as step 0 needs.
  fog = false;
  WarmUpDraw(this);
  step = 0;
  return S_OK;
}

ResultCode MakaiEffect::Unload() {
  camera_ = nullptr;
  ReleaseEffectScene(library_.get(), &scene_);
  return S_OK;
}

void MakaiEffect::Update(float time, MusicPosition now) {
  Effect::Update(time, now);
  frameCopy = localFrame;
  if (frameCopy < 0.0f) {
    if (frameCopy < NotStarted && loaded) {
      // This branch can run on many updates after the end; loaded makes the deletion happen once
      // per Load.
      glDeleteTextures(2, textures);
      loaded = false;
    }
    return;
  }
  frameCopy = WrapFrame(frameCopy, kLoopFrames);
  if (scene_ != nullptr) {
    library_->SetFrame(frameCopy);
    library_->UpdateScene();
  }
  // One step per update at most.
  switch (step) {
    // A jump past all three cues is worked off over successive updates: from step 0 the first
    // three reach step 3 and the fourth sets duration to 0.
    case 0:
      if (position >= MakaiHideCue) step = 1;
      break;
    case 1:
      if (position >= MakaiFogCue) {
        fog = true;
        step = 2;
      }
      break;
    case 2:
      if (position >= MakaiEndCue) step = 3;
      break;
    default:
      duration = 0.0f;  // Over from the next update
      break;
  }
}

void MakaiEffect::Draw() {
  if (frameCopy < 0.0f || step == 1 || camera_ == nullptr) return;
  glPushMatrix();
  GLfloat savedDensity = 0.0f;
  if (fog) {
    // Fog density is shared GL state, so the old value is kept and put back after the meshes.
    glGetFloatv(GL_FOG_DENSITY, &savedDensity);
    glFogf(GL_FOG_DENSITY, MakaiFogDensity);
    glEnable(GL_FOG);
  }
  glEnable(GL_NORMALIZE);
  glEnable(GL_TEXTURE_2D);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  const GLfloat ambient[4] = {0.2f, 0.2f, 0.2f, 1.0f};
  const GLfloat specular[4] = {1.0f, 1.0f, 1.0f, 1.0f};
  glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, 50.0f);
  glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, ambient);
  glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, specular);
  // Acts after the camera transform on each vertex, so the scene of 20 units shrinks to about 4 in
  // the surrounding view, and distances for the fog shrink with it.
  glScalef(kViewScale, kViewScale, kViewScale);
  gluLookAt(camera_->position.x, camera_->position.y, camera_->position.z, camera_->target.x,
            camera_->target.y, camera_->target.z, 0.0, 1.0, 0.0);

  const GLfloat reddish[4] = {1.0f, 0.3f, 0.3f, 0.8f};
  const GLfloat grey[4] = {0.8f, 0.8f, 0.8f, 0.8f};
  for (WorldEntry* entry = scene_->worldFirst; entry != nullptr; entry = entry->next) {
    if (entry->kind != WorldMesh) continue;
    const Mesh& mesh = *static_cast<const Mesh*>(entry->record);
    if (mesh.vertexCount < 1) continue;
    const bool marked = IsMarkedMeshName(mesh.name);
    glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, marked ? reddish : grey);
    glBindTexture(GL_TEXTURE_2D, textures[marked ? 0 : 1]);
    glPushMatrix();
    glTranslatef(mesh.position.x, mesh.position.y, mesh.position.z);
    RotateByOrientation(mesh.rotation);
    // Comes last so that it enlarges the vertices but not the mesh's position, which is already in
    // scene units. A vertex at 0.5 lands 10 units from the mesh's origin.
    glScalef(kMeshScale, kMeshScale, kMeshScale);
    DrawMeshTriangles(mesh);
    glPopMatrix();
  }

  if (fog) glFogf(GL_FOG_DENSITY, savedDensity);
  glDisable(GL_FOG);
  glDisable(GL_NORMALIZE);
  glPopMatrix();
}
