#pragma once
// The chunk format of 3D Studio files and the table-driven walker shared by
// the world pass (world_reader.cpp) and the keyframer pass
// (motion_reader.cpp). Internal to the scene library.
//
// A chunk is: u16 id, u32 length (the whole chunk, these 6 bytes included),
// then its own data and its sub-chunks up to its end. Numbers are
// little-endian. A chunk id found in the pass's table is handed to its
// reader; other chunks are skipped whole.
//
// Hostile files: a chunk shorter than its header, or reaching beyond its
// parent (or the file), ends the pass with 3, as does nesting deeper than
// kMaxChunkDepth. Every reader reads only inside its own chunk: ReadData and
// ReadName fail with 3 at the chunk's end, so a count that needs more bytes
// than the chunk holds is refused before anything is allocated.
//
// Where: the walk that first sees a result 3 notes the chunk it was reading
// (or the header it could not accept) in `damage`; the outer walks the
// result passes through keep that innermost place. A refused nesting fails
// in the walk of the deepest accepted chunk, which is noted.
#include <cstddef>
#include <cstdint>

#include "scene3ds/scene_library.h"

constexpr int kMaxChunkDepth = 32;  // real files nest about 6 deep

using ChunkReader = SceneResult (*)(int handle, SceneLibrary* library);

struct ChunkEntry {
  std::uint16_t id;
  bool hasSubChunks;
  ChunkReader reader;
};

// What the chunk readers of one pass share. One file is read at a time.
struct ReadingState {
  std::uint16_t parentId;  // of the most recently started walk
  std::uint16_t lastId;    // last table chunk whose reading has finished
  char nameBuffer[SceneNameBytes];
  std::int32_t nextId;      // record id counter (world) or node id (keyframer)
  std::uint32_t currentKind;  // WorldKind of currentRecord, 0 for none
  void* currentRecord;
  int chunkEnd;  // end offset of the chunk whose reader is running
  int depth;
  std::uint32_t pass;  // ScenePass being read, 0 between passes
  SceneDamage damage;  // the place of the last load's result 3; BeginPass keeps it
};

extern ReadingState g_reading;

// Resets the shared state for a new pass (nextId as given, no record).
void BeginPass(std::int32_t nextId, std::uint32_t pass);

// Notes the place of a result 3 in the current pass unless one is noted
// already (the innermost comes first); ForgetDamage clears it.
void NoteDamage(int offset, std::uint16_t chunkId);
void ForgetDamage();

// 3 when the header cannot be read.
SceneResult ReadChunkHeader(int handle, std::uint16_t* id, std::uint32_t* length);
// Reads a zero-terminated name into nameBuffer; names longer than 63
// characters are cut to 63 while the rest is consumed. 3 when the chunk or
// file ends first, or a byte reads as -1 (0xFF).
SceneResult ReadName(int handle);
// `count` bytes from inside the current chunk in one read; 3 otherwise.
SceneResult ReadData(int handle, void* destination, std::size_t count);
// Bytes left in the current chunk after the read position.
std::size_t ChunkBytesLeft(int handle);

SceneResult ReadU16(int handle, std::uint16_t* value);
SceneResult ReadU32(int handle, std::uint32_t* value);
SceneResult ReadFloats(int handle, float* values, std::size_t count);

// Little-endian decoding from memory.
std::uint16_t LoadU16(const unsigned char* p);
std::uint32_t LoadU32(const unsigned char* p);
float LoadFloat(const unsigned char* p);

// The version byte at offset 28 and the size of the file: 3 when it cannot
// be read (noted at offset 28, no chunk), 4 when it is below 2.
SceneResult CheckVersion(int handle, int* size);

SceneResult WalkChunks(int handle, int end, std::uint16_t parentId, const ChunkEntry* table,
                       std::size_t tableSize, SceneLibrary* library);

// The reader of a chunk that holds only sub-chunks, or nothing the library
// keeps.
SceneResult ReadNothing(int handle, SceneLibrary* library);

// The record of the reading state when it is of `kind` (a WorldKind), else
// nullptr: the chunks that refine a record apply to it only then.
template <typename T>
T* CurrentRecord(std::uint32_t kind) {
  return g_reading.currentKind == kind ? static_cast<T*>(g_reading.currentRecord) : nullptr;
}

// The library's y axis is the file's z axis and its z axis the file's y, so
// that y is up: every point, direction and axis read from a file goes
// through one of these.
Vector3 FileAxes(const float* xyz);
Vector3 LoadFileAxes(const unsigned char* p);  // three little-endian floats

// A reusable byte buffer for whole-array reads; nullptr when out of memory.
unsigned char* ScratchBuffer(std::size_t bytes);
void ReleaseScratchBuffer();
