// Chunk walker and bounded reads shared by both passes of the 3DS reader.
#include "scene3ds/chunk_reader.h"

#include <cstring>
#include <new>

#include "vfs/little_endian.h"
#include "vfs/xfile.h"

// Walks nested chunks and hands each one whose id is in the pass's table to its reader, with
// g_reading carrying the shared state between them. WalkChunks sets chunkEnd before a reader runs,
// and ReadData and ReadName measure against it. A pass starts with BeginPass, then CheckVersion
// rewinds the file for the walk. A failing result unwinds through the nested walks.
ReadingState g_reading;

namespace {

unsigned char* g_scratch = nullptr;
std::size_t g_scratchSize = 0;

const ChunkEntry* FindEntry(const ChunkEntry* table, std::size_t tableSize, std::uint16_t id) {
  for (std::size_t i = 0; i < tableSize; ++i) {
    if (table[i].id == id) return &table[i];
  }
  return nullptr;
}

}  // namespace

// Leaves damage alone, because ReadMotion calls this again after its walk, before it decides
// whether to forget the noted place.
void BeginPass(std::int32_t nextId, std::uint32_t pass) {
  g_reading.parentId = 0;
  g_reading.lastId = 0;
  g_reading.nameBuffer[0] = '\0';
  g_reading.nextId = nextId;
  g_reading.currentKind = 0;
  g_reading.currentRecord = nullptr;
  g_reading.chunkEnd = 0;
  g_reading.depth = 0;
  g_reading.pass = pass;
}

void NoteDamage(int offset, std::uint16_t chunkId) {
  if (g_reading.damage.known) return;
  g_reading.damage.known = true;
  g_reading.damage.offset = offset;
  g_reading.damage.chunkId = chunkId;
  g_reading.damage.pass = g_reading.pass;
}

void ForgetDamage() { g_reading.damage = SceneDamage{}; }

std::uint16_t LoadU16(const unsigned char* p) {
  // The bytes 10 B0 give 0xB010.
  return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

std::uint32_t LoadU32(const unsigned char* p) { return ReadLittleEndian32(p); }

float LoadFloat(const unsigned char* p) {
  const std::uint32_t bits = LoadU32(p);
  float value;
  // Copying the bits avoids reading an integer through a float pointer, which the language does
  // not allow.
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

SceneResult ReadNothing(int, SceneLibrary*) { return SceneOk; }

Vector3 FileAxes(const float* xyz) { return Vector3{xyz[0], xyz[2], xyz[1]}; }

Vector3 LoadFileAxes(const unsigned char* p) {
  const float xyz[3] = {LoadFloat(p), LoadFloat(p + 4), LoadFloat(p + 8)};
  return FileAxes(xyz);
}

SceneResult ReadChunkHeader(int handle, std::uint16_t* id, std::uint32_t* length) {
  unsigned char header[6];
  // Not read through ReadData: chunkEnd may still belong to an earlier chunk here, so WalkChunks
  // checks the room for the header itself.
  if (!XF_Read(header, sizeof header, handle)) return SceneReadFailed;
  *id = LoadU16(header);
  *length = LoadU32(header + 2);
  return SceneOk;
}

std::size_t ChunkBytesLeft(int handle) {
  const int position = XF_Tell(handle);
  // A position past the end gives 0; a plain subtraction would wrap to a huge size.
  return position < g_reading.chunkEnd ? static_cast<std::size_t>(g_reading.chunkEnd - position) : 0;
}

SceneResult ReadData(int handle, void* destination, std::size_t count) {
  if (count == 0) return SceneOk;
  if (count > ChunkBytesLeft(handle) || count > 0xFFFFFFFFu) return SceneReadFailed;
  return XF_Read(destination, static_cast<unsigned>(count), handle) ? SceneOk : SceneReadFailed;
}

SceneResult ReadName(int handle) {
  std::size_t left = ChunkBytesLeft(handle);
  int length = 0;
  for (;;) {
    if (left == 0) return SceneReadFailed;
    --left;
    const int byte = XF_ReadByte(handle);
    if (byte == -1) return SceneReadFailed;
    if (byte == 0) break;
    // Excess characters are still consumed, so the read position ends just after the terminator,
    // where ReadNodeHeader expects its flags.
    if (length < SceneNameBytes - 1) g_reading.nameBuffer[length++] = static_cast<char>(byte);
  }
  g_reading.nameBuffer[length] = '\0';
  return SceneOk;
}

SceneResult ReadU16(int handle, std::uint16_t* value) {
  unsigned char bytes[2];
  if (ReadData(handle, bytes, sizeof bytes) != SceneOk) return SceneReadFailed;
  *value = LoadU16(bytes);
  return SceneOk;
}

SceneResult ReadU32(int handle, std::uint32_t* value) {
  unsigned char bytes[4];
  if (ReadData(handle, bytes, sizeof bytes) != SceneOk) return SceneReadFailed;
  *value = LoadU32(bytes);
  return SceneOk;
}

SceneResult ReadFloats(int handle, float* values, std::size_t count) {
  unsigned char bytes[16 * 4];
  // Checked before the multiplication, so count * 4 can neither overflow nor exceed the 64-byte
  // buffer.
  if (count > 16) return SceneReadFailed;
  if (ReadData(handle, bytes, count * 4) != SceneOk) return SceneReadFailed;
  for (std::size_t i = 0; i < count; ++i) values[i] = LoadFloat(bytes + 4 * i);
  return SceneOk;
}

SceneResult CheckVersion(int handle, int* size) {
  XF_SeekFromEnd(handle, 0);
  *size = XF_Tell(handle);
  unsigned char version = 0;
  // Read directly, since chunkEnd is 0 after BeginPass and ReadData would refuse.
  if (!XF_Seek(handle, 28) || !XF_Read(&version, 1, handle)) {
    NoteDamage(28, 0);
    return SceneReadFailed;
  }
  if (version < 2) return SceneBadVersion;
  XF_Seek(handle, 0);
  return SceneOk;
}

SceneResult WalkChunks(int handle, int end, std::uint16_t parentId, const ChunkEntry* table,
                       std::size_t tableSize, SceneLibrary* library) {
  g_reading.parentId = parentId;
  // The caller notes the chunk whose sub-chunks lie too deep.
  if (g_reading.depth >= kMaxChunkDepth) return SceneReadFailed;
  // Every exit from the loop below is a break, so the matching decrement is always reached.
  ++g_reading.depth;
  SceneResult result = SceneOk;
  int position = XF_Tell(handle);
  while (position < end) {
    std::uint16_t id = 0;
    std::uint32_t length;
    // A header that does not fit, a length that cannot even cover the header
    // (0 would never advance) or that overruns the parent ends the pass.
    if (end - position < 6 || ReadChunkHeader(handle, &id, &length) != SceneOk) {
      NoteDamage(position, 0);
      result = SceneReadFailed;
      break;
    }
    // With position 100 and end 150, length 50 passes and 51 is refused. An accepted length
    // therefore fits an int.
    if (length < 6 || length > static_cast<std::uint32_t>(end - position)) {
      NoteDamage(position, id);
      result = SceneReadFailed;
      break;
    }
    const int chunkEnd = position + static_cast<int>(length);
    if (const ChunkEntry* entry = FindEntry(table, tableSize, id)) {
      g_reading.chunkEnd = chunkEnd;
      result = entry->reader(handle, library);
      if (result == SceneOk && entry->hasSubChunks) {
        // Sub-chunks start where the reader stopped, so a reader with hasSubChunks must consume
        // exactly its own data.
        result = WalkChunks(handle, chunkEnd, id, table, tableSize, library);
      }
      if (result == SceneReadFailed) NoteDamage(position, id);
      if (result != SceneOk) break;
      // Set only after the sub-chunks are done; ReadNodeHeader uses it to tell whether a node id
      // chunk came just before.
      g_reading.lastId = id;
    }
    // Skips unknown chunks and whatever a reader left unread.
    XF_Seek(handle, static_cast<unsigned>(chunkEnd));
    position = XF_Tell(handle);
  }
  --g_reading.depth;
  return result;
}

// Sizes double from 4096, so 10000 bytes get 16384. Growing discards the old contents and
// invalidates earlier pointers; a failed allocation keeps the old buffer.
unsigned char* ScratchBuffer(std::size_t bytes) {
  if (g_scratch != nullptr && bytes <= g_scratchSize) return g_scratch;
  std::size_t size = g_scratchSize == 0 ? 4096 : g_scratchSize;
  while (size < bytes) size *= 2;
  auto* grown = new (std::nothrow) unsigned char[size];
  if (grown == nullptr) return nullptr;
  delete[] g_scratch;
  g_scratch = grown;
  g_scratchSize = size;
  return g_scratch;
}

void ReleaseScratchBuffer() {
  delete[] g_scratch;
  g_scratch = nullptr;
  // With the size back at 0, the next request starts from 4096 again.
  g_scratchSize = 0;
}
