/*
 * Draws a looping keyframed scene in which one dummy node's rotation turns all the meshes
 * together. Load fills scene_, group_ and the textures; a running Update then poses the library's
 * records, and Draw reads the pose straight from them, so Update comes first in a frame. Textures
 * and scene are released separately: Update deletes the textures once the local frame falls below
 * NotStarted, while Unload and the destructor release the scene.
 */
#include "demo/group_scene_effect.h"

#include <new>

#include "demo/scene_effect_support.h"
#include "texture/texture.h"

namespace {

constexpr const char* kSceneFile = "6scian2.3ds";
constexpr float kLoopFrames = 150.0f;

}  // namespace

GroupSceneEffect::GroupSceneEffect()
    : library_(new SceneLibrary(FlagHierarchy | FlagNormals | FlagSlerpRotation)) {}

GroupSceneEffect::~GroupSceneEffect() { ReleaseEffectScene(library_.get(), &scene_); }

Effect* CreateGroupSceneEffect() { return new (std::nothrow) GroupSceneEffect(); }

ResultCode GroupSceneEffect::Load() {
  if (LoadEffectScene(library_.get(), kSceneFile, false, &scene_) < 0) return E_FAIL;
  // Group01 is a dummy node's record, a mesh without vertices.
  group_ = static_cast<Mesh*>(FindSceneRecord(library_.get(), "Group01", WorldMesh, kSceneFile));
  if (group_ == nullptr) {
    ReleaseEffectScene(library_.get(), &scene_);
    return E_FAIL;
  }
  const char* files[3] = {"mime01_t.png", "mime02_t.png", "mime03_t.png"};
  for (int i = 0; i < 3; ++i) {
    textures[i] = LoadTexture(files[i], -1, -1, nullptr, GL_REPEAT, GL_NEAREST_MIPMAP_NEAREST, GL_NEAREST);
  }
  loaded = true;
  WarmUpDraw(this);
  return S_OK;
}

ResultCode GroupSceneEffect::Unload() {
  // group_ points into the scene, so it is cleared before the scene goes; Draw relies on this null
  // to stay away from scene_ as well.
  group_ = nullptr;
  ReleaseEffectScene(library_.get(), &scene_);
  return S_OK;
}

void GroupSceneEffect::Update(float time, MusicPosition now) {
  Effect::Update(time, now);
  frameCopy = localFrame;
  if (frameCopy < 0.0f) {
    if (frameCopy < NotStarted && loaded) {
      for (GLuint& texture : textures) glDeleteTextures(1, &texture);
      loaded = false;
    }
    return;
  }
  frameCopy = WrapFrame(frameCopy, kLoopFrames);
  if (scene_ != nullptr) {
    library_->SetFrame(frameCopy);
    library_->UpdateScene();
  }
  zOffset = 0.0f;
  // Timed from the first update at or past the cue, so a skipped row only starts the zoom late.
  // With zoomStart 40 and zoomEnd 42, local time 41 gives 0.5 * -10 = -5.
  if (zoomState == 0 && position >= GroupZoomCue) {
    zoomStart = localTime;
    zoomEnd = localTime + GroupZoomSeconds;
    zoomState = 1;
  }
  if (zoomState > 0) {
    if (localTime >= zoomEnd) {
      zOffset = GroupGoneDistance;
      duration = 0.0f;  // Over from the next update
      zoomState = -1;
    } else {
      zOffset = (localTime - zoomStart) / (zoomEnd - zoomStart) * GroupZoomDistance;
    }
  }
}

GLuint GroupSceneEffect::PictureFor(const Mesh& mesh, GLuint previous) const {
  // scene_ is dereferenced here, so callers first check it or group_. Digit '2' picks textures[1].
  const char digit = PictureDigit(*scene_, mesh);
  return digit >= '1' && digit <= '3' ? textures[digit - '1'] : previous;
}

int GroupSceneEffect::TextureChoices(GLuint* choices, int capacity) const {
  if (scene_ == nullptr) return 0;
  // No picture until a mesh names one; a mesh that names none keeps the
  // previous mesh's.
  GLuint chosen = 0;
  int count = 0;
  for (WorldEntry* entry = scene_->worldFirst; entry != nullptr; entry = entry->next) {
    if (entry->kind != WorldMesh) continue;
    const Mesh& mesh = *static_cast<const Mesh*>(entry->record);
    if (mesh.vertexCount < 1) continue;
    chosen = PictureFor(mesh, chosen);
    // Counting goes on past capacity: five meshes with room for three fill three slots and return
    // 5.
    if (count < capacity) choices[count] = chosen;
    ++count;
  }
  return count;
}

void GroupSceneEffect::Draw() {
  if (frameCopy < 0.0f || group_ == nullptr) return;
  glPushMatrix();
  // The small scale below would otherwise lengthen the normals and overdrive the lighting.
  glEnable(GL_NORMALIZE);
  glEnable(GL_FOG);
  glEnable(GL_TEXTURE_2D);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  // Comes before the scale so that zOffset stays in view units; after it, -10 would move the scene
  // by only 0.26.
  glTranslatef(0.0f, 0.0f, zOffset);
  glScalef(GroupSceneScale, GroupSceneScale, GroupSceneScale);
  const GLfloat ambient[4] = {0.01f, 0.01f, 0.01f, 1.0f};
  const GLfloat diffuse[4] = {0.7f, 0.7f, 0.7f, 0.7f};
  const GLfloat specular[4] = {1.0f, 1.0f, 1.0f, 1.0f};
  glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, 80.0f);
  glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, ambient);
  glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, diffuse);
  glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, specular);
  // Applied outside the mesh loop, so the meshes turn about one common origin instead of each
  // about its own.
  RotateByOrientation(group_->rotation);
  glRotatef(-90.0f, 0.0f, 0.0f, 1.0f);

  GLuint chosen = 0;
  for (WorldEntry* entry = scene_->worldFirst; entry != nullptr; entry = entry->next) {
    if (entry->kind != WorldMesh) continue;
    const Mesh& mesh = *static_cast<const Mesh*>(entry->record);
    if (mesh.vertexCount < 1) continue;
    chosen = PictureFor(mesh, chosen);
    glBindTexture(GL_TEXTURE_2D, chosen);
    glPushMatrix();
    glTranslatef(mesh.position.x, mesh.position.y, mesh.position.z);
    RotateByOrientation(mesh.rotation);
    DrawMeshTriangles(mesh);
    glPopMatrix();
  }

  glDisable(GL_NORMALIZE);
  glDisable(GL_FOG);
  glPopMatrix();
}
