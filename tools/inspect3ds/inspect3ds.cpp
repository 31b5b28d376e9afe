// inspect3ds: shows what a 3DS file holds and what the scene library makes
// of it.
//
//   inspect3ds [options] <file.3ds>
//     --tree            the chunk tree (id, name, offset, length)
//     --scene           the loaded scene: meshes, materials, cameras, lights,
//                       nodes with their hierarchy and tracks
//     --node ID         with --frame: the node's tracks evaluated at FRAME
//     --frame FRAME
//     --flags N         library flags for loading (default 0x13)
//   Without --tree, --scene or --node both the tree and the scene are shown.
// Exit status: 0 success, 1 the file did not open or load, or the chunk tree
// holds a damaged chunk (each named on stderr), 2 bad usage.
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/host.h"
#include "scene3ds/scene_library.h"
#include "scene3ds/track_eval.h"
#include "vfs/xfile.h"

namespace {

// One row of the label table below. The name is only for display; nothing in the tree walk depends
// on it.
struct ChunkName {
  unsigned id;
  const char* name;
};

// NameOf searches this table from the top, so the rows need no particular order. An id left out
// here is still walked and printed, labelled "?"; SubChunkOffset alone decides which chunks are
// opened.
const ChunkName kChunkNames[] = {
    {0x0002, "version"}, {0x0010, "colour (floats)"}, {0x0011, "colour (bytes)"},
    {0x0030, "percentage"}, {0x0100, "master scale"}, {0x1200, "background colour"},
    {0x2100, "ambient colour"}, {0x3D3D, "editor data"}, {0x3D3E, "mesh version"},
    {0x4000, "named object"}, {0x4100, "mesh"}, {0x4110, "vertex list"},
    {0x4120, "face list"}, {0x4130, "material group"}, {0x4140, "mapping coordinates"},
    {0x4150, "smoothing groups"}, {0x4160, "mesh matrix"}, {0x4600, "light"},
    {0x4610, "spot light"}, {0x4700, "camera"}, {0x4D4D, "3DS file"}, {0xA000, "material name"},
    {0xA010, "ambient"}, {0xA020, "diffuse"}, {0xA030, "specular"}, {0xA040, "shininess"},
    {0xA041, "shininess strength"}, {0xA050, "transparency"}, {0xA052, "transparency falloff"},
    {0xA053, "reflection blur"}, {0xA081, "two sided"}, {0xA083, "additive"},
    {0xA084, "self illumination"}, {0xA085, "wire"}, {0xA08C, "soft"}, {0xA100, "shading"},
    {0xA200, "texture map"}, {0xA220, "reflection map"}, {0xA230, "bump map"},
    {0xA300, "map file name"}, {0xA351, "map tiling"}, {0xA354, "map u scale"},
    {0xA356, "map v scale"}, {0xA358, "map u offset"}, {0xA35A, "map v offset"},
    {0xA35C, "map rotation"}, {0xAFFF, "material"}, {0xB000, "keyframer"},
    {0xB001, "ambient node"}, {0xB002, "object node"}, {0xB003, "camera node"},
    {0xB004, "camera target node"}, {0xB005, "omni light node"}, {0xB006, "light target node"},
    {0xB007, "spot light node"}, {0xB008, "segment"}, {0xB009, "current frame"},
    {0xB00A, "keyframer header"}, {0xB010, "node header"}, {0xB011, "instance name"},
    {0xB013, "pivot"}, {0xB020, "position track"}, {0xB021, "rotation track"},
    {0xB022, "scale track"}, {0xB023, "fov track"}, {0xB024, "roll track"},
    {0xB025, "colour track"}, {0xB026, "morph track"}, {0xB029, "hide track"},
    {0xB030, "node id"},
};

// Chunks whose contents are sub-chunks, after `skip` bytes of own data
// (-1: a zero-terminated name).
int SubChunkOffset(unsigned id) {
  // The listed ids hold sub-chunks directly after their 6-byte header. Adding an id whose data is
  // not made of chunks would make PrintTree read that data as headers and report damage.
  switch (id) {
    case 0x4D4D: case 0x3D3D: case 0x4100: case 0xAFFF: case 0xA010: case 0xA020:
    case 0xA030: case 0xA040: case 0xA041: case 0xA050: case 0xA052: case 0xA053:
    case 0xA084: case 0xA200: case 0xA220: case 0xA230: case 0xB000: case 0xB001:
    case 0xB002: case 0xB003: case 0xB004: case 0xB005: case 0xB006: case 0xB007:
    case 0x1200: case 0x2100:
      return 0;
    case 0x4000: return -1;
    // Twelve bytes of the light's own data come before its sub-chunks. For a light chunk at offset
    // 100 the header ends at 106 and the first sub-chunk is at 118.
    case 0x4600: return 12;
    default: return -2;  // no sub-chunks
  }
}

// Falls back to "?" rather than null, because the result goes straight into a %s.
const char* NameOf(unsigned id) {
  for (const ChunkName& c : kChunkNames) {
    if (c.id == id) return c.name;
  }
  return "?";
}

// Both readers take the low byte first, as the format stores numbers: the bytes 10 41 give 0x4110.
// Neither checks the range, so the caller must already know that 2 or 4 bytes are there.
unsigned U16(const std::vector<unsigned char>& b, std::size_t at) { return b[at] | (b[at + 1] << 8); }
unsigned long U32(const std::vector<unsigned char>& b, std::size_t at) {
  // The top byte is widened before the shift. As a plain int, a byte of 0x80 or more would be
  // shifted into the sign bit.
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<unsigned long>(b[at + 3]) << 24);
}

// Prints the chunks between begin and end; false when one is damaged (its
// line is marked "!!" and `damage` says where). Stops at the first line that
// cannot be written.
bool PrintTree(const std::vector<unsigned char>& bytes, std::size_t begin, std::size_t end, int depth,
               std::string* damage) {
  // The range is half open, and all offsets count from the start of the file at every depth, so
  // the printed positions can be looked up directly in a hex dump.
  std::size_t at = begin;
  while (at < end && !host::OutputFailed()) {
    // A header takes 6 bytes, 2 for the id and 4 for the length, so a shorter rest cannot be a
    // chunk. The depth limit bounds the recursion on a file that nests chunks without end; going
    // past 32 levels is reported in the same way.
    if (end - at < 6 || depth > 32) {
      std::printf("%*s!! %zu stray byte(s) at %zu\n", depth * 2, "", end - at, at);
      *damage = std::to_string(end - at) + " stray byte(s) at offset " + std::to_string(at);
      return false;
    }
    const unsigned id = U16(bytes, at);
    const unsigned long length = U32(bytes, at + 2);
    // The line is left open here. The branches below add a name, a count or the damage mark to it
    // before the newline is printed.
    std::printf("%*s%04X %-22s at %zu, %lu bytes", depth * 2, "", id, NameOf(id), at, length);
    // The length includes the header, so anything under 6 is impossible, and a length of 0 would
    // keep the loop at the same place forever. The upper bound is the end of the parent, not of
    // the file: a child of 50 bytes with 40 left in its parent is damaged.
    if (length < 6 || length > end - at) {
      std::printf("  !! bad length\n");
      char id_text[8];
      std::snprintf(id_text, sizeof id_text, "%04X", id);
      *damage = std::string("chunk ") + id_text + " at offset " + std::to_string(at) + " has a bad length (" +
                std::to_string(length) + " bytes)";
      return false;
    }
    // From here on at + 6 to chunkEnd is known to lie inside the buffer. The branches below only
    // compare against chunkEnd.
    std::size_t inner = at + 6;
    const std::size_t chunkEnd = at + length;
    int offset = SubChunkOffset(id);
    if (offset == -1) {
      std::string name;
      while (inner < chunkEnd && bytes[inner] != 0) name += static_cast<char>(bytes[inner++]);
      // Steps over the terminating zero. When the name runs to the end of the chunk without one,
      // inner ends up one past chunkEnd, and the test before the recursion then skips the
      // sub-chunks.
      ++inner;
      std::printf("  \"%s\"", name.c_str());
      // The name has been consumed, so the sub-chunks start exactly at inner and the -1 marker
      // must not reach the addition below.
      offset = 0;
    } else if (id == 0xB010 || id == 0xB011 || id == 0xA000 || id == 0xA300) {
      std::string name;
      // A separate index is used and inner stays put: these chunks have no sub-chunks, and the
      // name is read only to be shown. The scan stops at chunkEnd if no zero is found.
      for (std::size_t p = inner; p < chunkEnd && bytes[p] != 0; ++p) name += static_cast<char>(bytes[p]);
      std::printf("  \"%s\"", name.c_str());
    } else if ((id == 0x4110 || id == 0x4120 || id == 0x4140) && chunkEnd - inner >= 2) {
      std::printf("  count %u", U16(bytes, inner));
    } else if (id >= 0xB020 && id <= 0xB029 && chunkEnd - inner >= 14) {
      // A track starts with 14 bytes of its own: the flags in the first two and the key count in
      // the four at offset 10. Only the low 16 bits of the count are shown.
      std::printf("  flags 0x%04X, %lu keys", U16(bytes, inner), U32(bytes, inner + 10) & 0xFFFF);
    }
    std::printf("\n");
    if (id == 0x4120 && chunkEnd - inner >= 2) {
      // A face list has sub-chunks too, but behind a variable amount of data: a 2-byte count and 8
      // bytes for each face. With 12 faces that is 2 + 96 = 98 bytes to step over, which a fixed
      // offset from SubChunkOffset could not express.
      inner += 2 + 8 * static_cast<std::size_t>(U16(bytes, inner));
      offset = 0;
    }
    // Own data that reaches past the chunk's end means there is nothing to descend into, and the
    // walk goes on with the next sibling. A failure inside returns at once through every level, so
    // damage keeps the text set where the bad chunk was found.
    if (offset >= 0 && inner + offset <= chunkEnd && !PrintTree(bytes, inner + offset, chunkEnd, depth + 1, damage)) {
      return false;
    }
    // Continues from the declared length, whatever was understood of the contents, so unknown
    // chunks are stepped over whole. The length check above guarantees that this moves forward.
    at = chunkEnd;
  }
  return true;
}

// What a scene-library result means, for messages such as
// "NewScene: 1 (out of memory)".
std::string ResultText(SceneResult result) {
  return std::to_string(result) + " (" + SceneResultMeaning(result) + ")";
}

// Names in the scene may be null, and passing null to a %s is undefined.
const char* Str(const char* s) { return s != nullptr ? s : "(none)"; }

// Starts with a space and ends without a newline, so that several vectors can be strung together
// on one line.
void PrintVector(const char* label, const Vector3& v) {
  std::printf(" %s (%g, %g, %g)", label, v.x, v.y, v.z);
}

const char* NodeKindName(std::uint32_t kind) {
  switch (kind) {
    case NodeCamera: return "camera";
    case NodeCameraTarget: return "camera target";
    case NodeOmniLight: return "omni light";
    case NodeSpotLight: return "spot light";
    case NodeLightTarget: return "light target";
    case NodeObject: return "object";
    case NodeAmbient: return "ambient";
    default: return "?";
  }
}

// The record is untyped, and the node's kind is the only thing that tells what it points to. A
// camera and its target share one Camera, and a light and its target one Light, so both nodes of
// such a pair show the same name.
const char* RecordName(const KeyframerNode* node) {
  switch (node->kind) {
    case NodeObject: return Str(static_cast<const Mesh*>(node->record)->name);
    case NodeCamera: case NodeCameraTarget: return Str(static_cast<const Camera*>(node->record)->name);
    case NodeOmniLight: case NodeSpotLight: case NodeLightTarget:
      return Str(static_cast<const Light*>(node->record)->name);
    case NodeAmbient: return Str(static_cast<const Ambient*>(node->record)->name);
    default: return "?";
  }
}

// Indexed directly by the track kind, so the order must follow the values of the kinds; the empty
// first entry stands for the unused 0.
const char* kTrackNames[] = {"", "position", "rotation", "scale", "fov", "roll", "colour", "morph", "hide"};
const char* kModeNames[] = {"none", "repeat", "loop"};

void PrintTracks(KeyframerNode* node, int depth) {
  for (std::uint32_t kind = TrackPosition; kind <= TrackHide; ++kind) {
    // A null slot and a slot holding no track are both passed over, so one loop over all kinds
    // serves every kind of node.
    Track** slot = NodeTrackSlot(node, kind);
    if (slot == nullptr || *slot == nullptr) continue;
    const Track* t = *slot;
    // The mode is checked before it is used as an index, since kModeNames has just three entries.
    std::printf("%*s%s track: %d keys, mode %s", depth * 2, "", kTrackNames[kind], t->keyCount,
                t->mode < 3 ? kModeNames[t->mode] : "?");
    if (t->first != nullptr) std::printf(", frames %g .. %g", t->first->frame, t->lastFrame);
    std::printf("\n");
  }
}

// Goes down the child list depth first. Tracks are indented one step deeper than child nodes:
// under a root node its tracks start at column 4 and its children at column 2, which keeps the two
// apart.
void PrintNode(KeyframerNode* node, int depth) {
  std::printf("%*snode %d: %s \"%s\"\n", depth * 2, "", node->id, NodeKindName(node->kind),
              RecordName(node));
  PrintTracks(node, depth + 2);
  for (KeyframerNode* child = node->firstChild; child != nullptr; child = child->nextSibling) {
    PrintNode(child, depth + 1);
  }
}

void PrintScene(const Scene* scene) {
  std::printf("segment %g .. %g\n", scene->startFrame, scene->endFrame);
  for (WorldEntry* e = scene->worldFirst; e != nullptr && !host::OutputFailed(); e = e->next) {
    // The entry's kind decides the type its record is cast to, so each case must name the matching
    // struct.
    switch (e->kind) {
      case WorldMesh: {
        const auto* m = static_cast<const Mesh*>(e->record);
        std::printf("mesh %d \"%s\": %d vertices, %d faces, flags 0x%X, parent %d", m->id, Str(m->name),
                    m->vertexCount, m->faceCount, m->flags, m->parentId);
        PrintVector("box", m->bboxMin);
        PrintVector("..", m->bboxMax);
        std::printf("\n");
        break;
      }
      case WorldMaterial: {
        const auto* m = static_cast<const Material*>(e->record);
        std::printf("material %d \"%s\": shading %u, flags 0x%X", m->id, Str(m->name), m->shading, m->flags);
        PrintVector("diffuse", m->diffuse);
        std::printf(" texture %s\n", Str(m->textureMap.fileName));
        break;
      }
      case WorldCamera: {
        const auto* c = static_cast<const Camera*>(e->record);
        std::printf("camera %d \"%s\":", c->id, Str(c->name));
        PrintVector("position", c->position);
        PrintVector("target", c->target);
        std::printf(" fov %g roll %g\n", c->fov, c->roll);
        break;
      }
      case WorldLight: {
        const auto* l = static_cast<const Light*>(e->record);
        std::printf("%s light %d \"%s\":", l->kind == LightSpot ? "spot" : "omni", l->id, Str(l->name));
        PrintVector("position", l->position);
        PrintVector("colour", l->colour);
        if (l->kind == LightSpot) {
          PrintVector("target", l->target);
          std::printf(" hotspot %g falloff %g", l->hotspot, l->falloff);
        }
        std::printf("\n");
        break;
      }
      case WorldAmbient: {
        const auto* a = static_cast<const Ambient*>(e->record);
        std::printf("ambient %d:", a->id);
        PrintVector("colour", a->colour);
        std::printf("\n");
        break;
      }
      default:
        std::printf("entry of unknown kind %u\n", e->kind);
    }
  }
  for (KeyframerNode* node = scene->nodeFirst; node != nullptr && !host::OutputFailed(); node = node->next) {
    // A node with a parent is printed by PrintNode through that parent's child list; starting from
    // it here as well would show it twice.
    if (node->parent == nullptr) PrintNode(node, 0);
  }
}

// Each kind of track has its own evaluator and type of result. The outputs start at zero, so the
// line has defined values to print even if an evaluator returns an error without writing them.
void PrintEvaluated(SceneLibrary* library, KeyframerNode* node, float frame) {
  std::printf("node %d (%s \"%s\") at frame %g:\n", node->id, NodeKindName(node->kind), RecordName(node), frame);
  for (std::uint32_t kind = TrackPosition; kind <= TrackHide; ++kind) {
    Track** slot = NodeTrackSlot(node, kind);
    if (slot == nullptr || *slot == nullptr) continue;
    Track* t = *slot;
    SceneResult r = 0;
    std::printf("  %s: ", kTrackNames[kind]);
    if (kind == TrackPosition || kind == TrackScale || kind == TrackColour) {
      Vector3 v{};
      r = kind == TrackColour ? library->EvalColourTrack(t, frame, &v) : library->EvalVectorTrack(t, frame, &v);
      std::printf("(%g, %g, %g)", v.x, v.y, v.z);
    } else if (kind == TrackRotation) {
      Quaternion q{};
      r = library->EvalRotationTrack(t, frame, &q);
      float angle, x, y, z;
      QuaternionToAngleAxis(&q, &angle, &x, &y, &z);
      std::printf("(w %g, x %g, y %g, z %g) = %g rad about (%g, %g, %g)", q.w, q.x, q.y, q.z, angle, x, y, z);
    } else if (kind == TrackFov || kind == TrackRoll) {
      float f = 0;
      r = library->EvalScalarTrack(t, frame, &f);
      std::printf("%g", f);
    } else if (kind == TrackHide) {
      std::int32_t h = 0;
      r = library->EvalHideTrack(t, frame, &h);
      std::printf("%s", h ? "hidden" : "shown");
    } else {
      // Morph is the only kind left at this point: two numbers to blend between and the factor
      // between them.
      std::int32_t from = 0, to = 0;
      float factor = 0;
      r = library->EvalMorphTrack(t, frame, &from, &to, &factor);
      std::printf("from %d to %d, factor %g", from, to, factor);
    }
    // The value is already printed, so a nonzero result is added to the same line instead of
    // replacing it. The temporary string lives until the end of the printf statement, which keeps
    // its c_str() valid.
    std::printf("%s\n", r != 0 ? ("  (result " + ResultText(r) + ")").c_str() : "");
  }
}

const char kUsage[] =
    "usage: inspect3ds [--tree] [--scene] [--node ID --frame FRAME] [--flags N] <file.3ds>\n"
    "  --tree     print the chunk tree\n"
    "  --scene    print the scene the library loads\n"
    "  --node ID --frame FRAME  print that node's tracks evaluated at FRAME\n"
    "  --flags N  library flags for loading (default 0x13, at most 0x7F)\n"
    "  --help, --version\n"
    "Exit status: 0 success, 1 the file did not open or load or holds a damaged chunk, 2 bad usage.\n";

// Returns the exit status for bad usage, so that callers can report and leave in one statement.
int BadUsage(const std::string& problem) {
  std::fprintf(stderr, "inspect3ds: %s\n%s", problem.c_str(), kUsage);
  return 2;
}

// Only prints. The caller chooses the status, since some failures end the run and others let it go
// on.
void Fail(const char* file, const std::string& reason) {
  std::fprintf(stderr, "inspect3ds: %s: %s\n", file, reason.c_str());
}

// Where the folder part of `path` ends, or npos when it names no folder.
std::size_t LastSeparator(const std::string& path) {
  // Counts from size down to 1 and looks at i - 1, so the unsigned index never wraps below zero
  // and an empty path simply gives npos. For "a/b.3ds" the result is 1.
  for (std::size_t i = path.size(); i > 0; --i) {
    if (host::IsSeparator(path[i - 1])) return i - 1;
  }
  return std::string::npos;
}

int Inspect(int argc, char** argv) {
  bool tree = false, scenePrint = false;
  // -1 means that no node was asked for. A negative id given by the user therefore counts as none,
  // and together with --frame it is refused below.
  long nodeId = -1;
  float frame = -1;
  // A separate flag, because any float, negative ones included, is a possible frame and none could
  // mark a missing one.
  bool haveFrame = false;
  unsigned long flags = 0x13;
  const char* path = nullptr;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if (arg == "--version") {
      std::printf("inspect3ds (Grelbit) %s\n", GRELBIT_VERSION);
      return 0;
    }
    if (arg == "--tree") {
      tree = true;
    } else if (arg == "--scene") {
      scenePrint = true;
    } else if (arg == "--node" || arg == "--frame" || arg == "--flags") {
      if (i + 1 >= argc) return BadUsage(arg + " needs a value");
      char* end = nullptr;
      const char* value = argv[++i];
      // The strto functions set errno on a range error but never clear it, so an old value would
      // make a good number look bad.
      errno = 0;
      // Base 0 accepts decimal, 0x for hexadecimal and a leading 0 for octal, so the default flags
      // can be typed as 0x13 or 19.
      if (arg == "--node") nodeId = std::strtol(value, &end, 0);
      if (arg == "--frame") frame = std::strtof(value, &end), haveFrame = true;
      if (arg == "--flags") flags = std::strtoul(value, &end, 0);
      // Refuses text without a number, trailing characters as in "12x", and values out of range.
      if (end == value || *end != '\0' || errno != 0) return BadUsage(arg + ": not a number: " + value);
    } else if (arg.size() > 1 && arg[0] == '-') {
      return BadUsage("unknown option " + arg);
    } else if (path == nullptr) {
      // Keeps the pointer from argv, which outlives the loop; arg is destroyed at the end of each
      // pass. A lone "-" also arrives here and is taken as a file name.
      path = argv[i];
    } else {
      return BadUsage("one file at a time, not also " + arg);
    }
  }
  if (path == nullptr) return BadUsage("no file named");
  if ((nodeId >= 0) != haveFrame) return BadUsage("--node and --frame go together");
  // This also catches "-1", which strtoul turns into its largest value instead of refusing it.
  if (flags > 0x7F) return BadUsage("--flags: at most 0x7F");
  if (!tree && !scenePrint && nodeId < 0) tree = scenePrint = true;

  // Read here first, so that a file that does not open is reported with the
  // system's reason rather than as a load result. A chunk's length is 32-bit:
  // no 3DS file is larger than 4 GiB, and a device without end is refused.
  std::vector<unsigned char> bytes;
  std::string reason;
  if (!host::ReadWholeFile(path, UINT32_MAX, &bytes, &reason)) {
    Fail(path, reason);
    return 1;
  }
  // PrintTree would accept an empty range and print nothing, so an empty file has to be turned
  // into an error here.
  if (bytes.empty()) {
    Fail(path, "empty file: no chunk tree");
    return 1;
  }

  int status = 0;
  if (tree) {
    std::string damage;
    if (!PrintTree(bytes, 0, bytes.size(), 0, &damage)) {
      Fail(path, "damaged chunk tree: " + damage);
      // The run goes on: if the scene was asked for as well, the library still tries to load the
      // file, and the status stays 1 even if it succeeds.
      status = 1;
    }
  }
  // The tree needs only the bytes read above, so the file system and the library are not set up
  // for it.
  if (!scenePrint && nodeId < 0) return status;

  // The library opens files through the vfs: search the file's directory.
  const std::string full = path;
  const std::size_t slash = LastSeparator(full);
  // The path is split because the library is given a bare name to find on the search path:
  // "models/cube.3ds" becomes the folder "models" and the name "cube.3ds".
  const std::string directory = slash == std::string::npos ? "" : full.substr(0, slash);
  const std::string name = slash == std::string::npos ? full : full.substr(slash + 1);
  // The search path separates its folders with ';': a folder whose name
  // holds one would be read as two, and another folder's file loaded.
  if (directory.find(';') != std::string::npos) {
    Fail(path, "the folder's name holds ';', which the scene library's file system reads as a separator");
    return 1;
  }
  // A bare file name has no folder part, so the current directory is searched.
  if (!XF_SetSearchPath(directory.empty() ? "." : directory.c_str())) {
    Fail(path, "the folder's name is too long for the file system");
    return 1;
  }
  SceneLibrary library(static_cast<std::uint32_t>(flags));
  Scene* scene = nullptr;
  const SceneResult made = library.NewScene(&scene);
  if (made != 0) {
    Fail(path, "NewScene: " + ResultText(made));
    return 1;
  }
  const SceneResult result = library.LoadScene(name.c_str(), scene);
  if (result != 0) {
    // For a damaged file: where the library found the damage.
    Fail(path, "LoadScene: " + std::to_string(result) + " (" +
                   DescribeLoadResult(result, SceneLibrary::LastDamage()).text + ")");
    // Sets the status instead of returning, so that a failed load also passes through the cleanup
    // at the end.
    status = 1;
  } else {
    if (scenePrint) PrintScene(scene);
    if (nodeId >= 0) {
      KeyframerNode* node = scene->nodeFirst;
      while (node != nullptr && node->id != nodeId) node = node->next;
      if (node == nullptr) {
        Fail(path, "no node " + std::to_string(nodeId));
        status = 1;
      } else {
        PrintEvaluated(&library, node, frame);
      }
    }
  }
  // The Scene object itself is deleted last, because both calls before it still take the pointer.
  library.FreeScene(scene);
  library.FreeMotion(scene);
  delete scene;
  XF_Shutdown();
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  // Takes the addresses of argc and argv and so may replace them; it has to run before Inspect
  // reads them.
  host::PrepareProcess(&argc, &argv);
  // Inspect returns its status on every path instead of calling exit, so FinishOutput always runs
  // after the last line is printed and supplies the final exit code.
  return host::FinishOutput("inspect3ds", Inspect(argc, argv));
}
