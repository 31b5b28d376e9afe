/*
 * Sets up GL state and the data path once, then lets a test play a freshly loaded Timeline row by
 * row and draw a single effect from it. The player keeps the last row played, so successive PlayTo
 * calls continue the song. The picture helpers read texels back from GL or follow a mesh's
 * material to its file name, and need a current context only for the texels.
 */
#include "show_gl.h"

#include <cstring>
#include <vector>

#include "demo/bars_effect.h"
#include "demo/disc_ring_effect.h"
#include "demo/flash_effect.h"
#include "demo/random.h"
#include "show_effect.h"
#include "texture/texture.h"
#include "vfs/xfile.h"

void ShowGLEnvironment::SetUp() {
  GLWindowEnvironment::SetUp();
  ASSERT_TRUE(XF_SetSearchPath(GRELBIT_TEST_RES_DIR));
  glViewport(0, 0, ShowWidth, ShowHeight);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  gluPerspective(45.0, double(ShowWidth) / ShowHeight, static_cast<double>(0.1f), 100.0);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glShadeModel(GL_SMOOTH);
  glEnable(GL_CULL_FACE);
  glEnable(GL_DEPTH_TEST);
}

ShowPlayer::ShowPlayer() {
  // Shared effect values outlive a Timeline, so they and the random seed are reset before it is
  // built and loaded; otherwise an earlier player in the same process could influence this one.
  ResetTimelineShared();
  ResetFlashShared();
  ResetBarsShared();
  ResetDiscRingShared();
  RandomSeed(1);
  timeline_.reset(new Timeline);
  loadResult = timeline_->Load();
}

void ShowPlayer::PlayTo(int order, int row) {
  // The position holds the order above bit 16 and the row below it. After order 2, row 63, next is
  // 2 * 64 + 63 + 1 = 192, which is order 3, row 0. A target already passed runs no update.
  int next = position_ < 0 ? 0 : (position_ >> 16) * 64 + (position_ & 0xFFFF) + 1;
  for (; next <= order * 64 + row; ++next) {
    position_ = MakeMusicPosition(next / 64, next % 64);
    time_ = SongSecondsAt(next / 64, next % 64);
    timeline_->Update(time_, position_);
  }
}

void ShowPlayer::DrawOne(TimelineSlot slot) {
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  gluLookAt(0.0, 0.0, 2.0, 0.0, 0.0, 0.0, 0.0, 1.0, 0.0);
  timeline_->Slot(slot)->Draw();
}

namespace {

std::vector<unsigned char> Level0Rgb(GLuint texture, int* width, int* height) {
  GLint bound = 0;
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
  glBindTexture(GL_TEXTURE_2D, texture);
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, width);
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, height);
  std::vector<unsigned char> rgb(static_cast<size_t>(*width) * *height * 3);
  // Rows are packed without padding to match the vector's size: at width 5 a row is 15 bytes, and
  // the default alignment of 4 would write 16.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  if (!rgb.empty()) glGetTexImage(GL_TEXTURE_2D, 0, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
  glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(bound));
  return rgb;
}

}  // namespace

bool TextureShowsFile(GLuint texture, const char* file) {
  if (texture == 0) return false;
  const GLuint fresh = LoadTexture(file, 0, -1, nullptr, GL_CLAMP, GL_LINEAR, GL_LINEAR);
  if (fresh == 0) return false;
  int w1 = 0, h1 = 0, w2 = 0, h2 = 0;
  const std::vector<unsigned char> a = Level0Rgb(texture, &w1, &h1);
  const std::vector<unsigned char> b = Level0Rgb(fresh, &w2, &h2);
  glDeleteTextures(1, &fresh);
  return w1 == w2 && h1 == h2 && w1 > 0 && a == b;
}

char PictureDigitOf(const Scene& scene, const Mesh& mesh) {
  if (mesh.faceCount < 1 || mesh.faces[0].material == nullptr) return 0;
  for (const WorldEntry* entry = scene.worldFirst; entry != nullptr; entry = entry->next) {
    if (entry->record != mesh.faces[0].material) continue;
    if (entry->kind != WorldMaterial) return 0;
    const char* name = static_cast<const Material*>(entry->record)->textureMap.fileName;
    // The result is a character, not a number: "mime02_t.png" gives '2'. Names shorter than six
    // characters give 0.
    return name != nullptr && std::strlen(name) >= 6 ? name[5] : 0;
  }
  return 0;
}
