// Scene building: geometry from shapes.cpp, keyframes computed here. Tracks
// that move along a closed path are written in loop mode with a last key at
// the period that repeats the first, so the spline's tangents run on across
// the wrap and the motion has no seam. Rotation keys turn at most a quarter
// turn each, so that spherical interpolation between them takes the
// intended way round.
#include "scenes.h"

#include <cmath>
#include <cstdio>
#include <map>

#include "shapes.h"

namespace scenegen {

namespace w3 = scene3ds_writer;

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr std::uint16_t kLoop = 3;  // track flags: loop mode

// Reads a command's values, remembering the first problem.
class Reader {
 public:
  explicit Reader(const Command& command) : command_(command) {}
  double Number(const std::string& key, int n = 0) {
    // An absent key and a key with too few values give different messages: "diffuse 0.8 0.8" fails
    // at n = 2 with "needs a number".
    if (!command_.Has(key)) return Fail("missing '" + key + "'");
    bool ok = true;
    const double value = command_.Number(key, 0.0, n, &ok);
    return ok ? value : Fail("'" + key + "' needs a number");
  }
  // The fallback covers only an absent key; a key that is present with a bad value is still an
  // error.
  double Optional(const std::string& key, double fallback, int n = 0) {
    return command_.Has(key) ? Number(key, n) : fallback;
  }
  Vec Vector(const std::string& key) { return {Number(key, 0), Number(key, 1), Number(key, 2)}; }
  std::string Word(const std::string& key) {
    const std::string word = command_.Word(key);
    if (word.empty()) Fail("missing '" + key + "'");
    return word;
  }
  // A whole number 1..999; 1 after a failure, so that nothing divides by 0
  // before the failure is reported.
  int Count(const std::string& key) {
    const double value = Number(key);
    // After a failed Number the value is 0 and this branch runs too, but Fail keeps the earlier
    // message.
    if (!(value >= 1 && value <= 999) || value != std::floor(value)) {
      Fail("'" + key + "' must be 1..999");
      return 1;
    }
    return static_cast<int>(value);
  }
  // A direction: three numbers, not all 0; (0, 0, 1) after a failure.
  Vec Axis(const std::string& key) {
    const Vec v = Vector(key);
    // A missing key also reads as 0 0 0, so callers get a vector with a direction even after a
    // failure.
    if (v.x == 0 && v.y == 0 && v.z == 0) {
      Fail("'" + key + "' must not be 0 0 0");
      return {0, 0, 1};
    }
    return v;
  }
  double Fail(const std::string& reason) {
    // Only the first problem is kept, since later ones are often its consequences. Returning 0
    // lets a command carry on; BuildScenes checks error() when it is done.
    if (error_.empty()) error_ = "line " + std::to_string(command_.line) + ": " + reason;
    return 0.0;
  }
  const std::string& error() const { return error_; }

 private:
  // Held by reference, so the command must outlive the reader.
  const Command& command_;
  std::string error_;
};

std::string Numbered(const std::string& prefix, int i) {
  char digits[12];
  // Two digits are a minimum, not a limit: i = 0 gives "01" and i = 99 gives "100". The buffer has
  // room for any int.
  std::snprintf(digits, sizeof digits, "%02d", i + 1);
  return prefix + digits;
}

// A single key at frame 0 with no loop flag, which holds the value for the whole animation.
w3::TrackDesc StaticTrack(std::uint16_t chunk, Vec value) {
  return w3::Track(chunk, {w3::Key(0, static_cast<float>(value.x), static_cast<float>(value.y),
                                   static_cast<float>(value.z))});
}

// A rotation key turning `angle` radians right-handedly about `axis` in the
// file's axes. 3DS keys count angles the other way round, so the key holds
// the negated angle.
w3::KeyDesc RotationKey(std::uint32_t frame, double angle, Vec axis) {
  // A quarter turn about z becomes the key -1.5708, 0, 0, 1; the axis is brought to unit length
  // first.
  const Vec a = Unit(axis);
  return w3::Key(frame, static_cast<float>(-angle), static_cast<float>(a.x), static_cast<float>(a.y),
                 static_cast<float>(a.z));
}

// A position track through `path` (frame -> point) over one period.
template <typename Path>
w3::TrackDesc PathTrack(int period, int keys, Path path) {
  std::vector<w3::KeyDesc> list;
  // Writes keys + 1 keys, because the closing key at the period is extra.
  for (int k = 0; k <= keys; ++k) {
    // Integer division rounds down: a period of 110 with 8 keys gives frames 0, 13, 27, 41, 55,
    // 68, 82, 96 and 110.
    const int frame = period * k / keys;
    // The point is taken at the rounded frame, not at k / keys, so the speed stays even: frame 13
    // of 110 uses 0.118 rather than 0.125.
    const Vec p = path(static_cast<double>(frame) / period);
    list.push_back(w3::Key(static_cast<std::uint32_t>(frame), static_cast<float>(p.x),
                           static_cast<float>(p.y), static_cast<float>(p.z)));
  }
  return w3::Track(0xB020, list, kLoop);
}

// Rotation keys: `start` first, then `turns` whole turns about `axis` in
// equal steps over one period.
w3::TrackDesc SpinTrack(double startAngle, Vec startAxis, Vec axis, double turns, int period,
                        int keys) {
  std::vector<w3::KeyDesc> list{RotationKey(0, startAngle, startAxis)};
  for (int k = 1; k <= keys; ++k) {
    // Each key after the first holds the turn since the key before it, not the total. One turn in
    // 8 keys is 45 degrees per key; the step stays within a quarter turn while keys is at least
    // four times turns.
    list.push_back(RotationKey(static_cast<std::uint32_t>(period * k / keys), 2 * kPi * turns / keys, axis));
  }
  return w3::Track(0xB021, list, kLoop);
}

class SceneBuilder {
 public:
  // Keeps a pointer into the list of scenes, so the scene must not move while its builder is in
  // use.
  explicit SceneBuilder(BuiltScene* scene) : scene_(scene) {}

  // An object node for a mesh already added, standing still at `position`.
  void AddObject(const w3::MeshDesc& mesh, Vec position, int parent = -1) {
    // The mesh and its node are stored together, linked by the name they share.
    scene_->desc.meshes.push_back(mesh);
    w3::NodeDesc node;
    node.chunk = 0xB002;
    node.id = nextId_++;
    node.name = mesh.name;
    node.parent = static_cast<std::int16_t>(parent);
    // All three tracks exist from the start because SetTrack can only replace a track, not add
    // one.
    node.tracks = {StaticTrack(0xB020, position), RotationTrackAt(0, {0, 0, 1}),
                   StaticTrack(0xB022, {1, 1, 1})};
    // Taken before the push, so the size is the new node's index. An index stays valid when the
    // vector grows, which a pointer would not. A reused name refers to the newest node.
    nodes_[mesh.name] = scene_->desc.nodes.size();
    scene_->desc.nodes.push_back(node);
  }

  static w3::TrackDesc RotationTrackAt(double angle, Vec axis) {
    return w3::Track(0xB021, {RotationKey(0, angle, axis)});
  }

  // Replaces a track of a node; false when the node does not exist.
  bool SetTrack(const std::string& name, const w3::TrackDesc& track) {
    auto found = nodes_.find(name);
    if (found == nodes_.end()) return false;
    for (w3::TrackDesc& existing : scene_->desc.nodes[found->second].tracks) {
      // Tracks are matched by chunk id, so a new rotation leaves position and scale alone.
      if (existing.chunk == track.chunk) existing = track;
    }
    return true;
  }

  int NodeId(const std::string& name) const {
    auto found = nodes_.find(name);
    // -2 marks an unknown name, since ids start at 0 and -1 already means "no parent" in a node.
    return found == nodes_.end() ? -2 : scene_->desc.nodes[found->second].id;
  }

  int NewId() { return nextId_++; }
  // Records the last node in the list, so it has to be called straight after that node is pushed.
  void RememberNode(const std::string& name) { nodes_[name] = scene_->desc.nodes.size() - 1; }

 private:
  BuiltScene* scene_;
  int nextId_ = 0;
  std::map<std::string, std::size_t> nodes_;
};

void Material(Reader& r, const Command& c, BuiltScene* scene) {
  w3::MaterialDesc m;
  m.name = c.name;
  m.texture.fileName = r.Word("texture");
  const Vec d = r.Vector("diffuse");
  const float diffuse[3] = {static_cast<float>(d.x), static_cast<float>(d.y), static_cast<float>(d.z)};
  for (int i = 0; i < 3; ++i) {
    m.diffuse[i] = diffuse[i];
    // Ambient is a fifth of diffuse, so 0.8 gives 0.16. The values are not range-checked here; the
    // writer clamps them when it stores colours as bytes.
    m.ambient[i] = diffuse[i] * 0.2f;
    m.specular[i] = 1.0f;
  }
  m.percent[0] = 50;  // shininess
  m.percent[1] = 80;  // its strength
  scene->desc.materials.push_back(m);
}

void Spin(Reader& r, const Command& c, SceneBuilder& b) {
  // The key holds four numbers, the angle in degrees and then the axis: "tilt 23 1 0 0". Without
  // it the first key is a turn of 0 about z.
  const double tilt = r.Optional("tilt", 0.0) * kPi / 180.0;
  Vec tiltAxis{0, 0, 1};
  if (c.Has("tilt")) tiltAxis = {r.Number("tilt", 1), r.Number("tilt", 2), r.Number("tilt", 3)};
  if (tiltAxis.x == 0 && tiltAxis.y == 0 && tiltAxis.z == 0) {
    r.Fail("the tilt's axis must not be 0 0 0");
    // Gives RotationKey an axis with a length until the failure is reported.
    tiltAxis = {0, 0, 1};
  }
  const w3::TrackDesc track = SpinTrack(tilt, tiltAxis, r.Axis("axis"), r.Number("turns"),
                                        r.Count("period"), r.Count("keys"));
  // The track is set only if every value was good. The object must come from an earlier line, as
  // names are looked up at once.
  if (r.error().empty() && !b.SetTrack(c.name, track)) r.Fail("no object '" + c.name + "'");
}

void Tunnel(Reader& r, const Command& c, SceneBuilder& b) {
  const std::string material = r.Word("material");
  const double radius = r.Number("radius");
  const int count = r.Count("count");
  const int spinning = r.Count("spinning"), period = r.Count("period");
  const int sides = r.Count("sides");
  // Every gate holds its own copy of the ring.
  if (count * sides > 20000) r.Fail("a tunnel of more than 20000 gate sides");
  // Stops before any geometry is built, so an oversized tunnel costs no memory.
  if (!r.error().empty()) return;
  const double outer = r.Number("outer"), inner = r.Number("inner");
  const double mouth = r.Optional("mouth", inner), depth = r.Number("depth");
  // The opening may widen from inner to mouth or stay straight, but it must leave some ring inside
  // outer. Without a mouth key both are equal.
  if (!(inner > 0 && inner <= mouth && mouth < outer)) r.Fail("the gate needs 0 < inner <= mouth < outer");
  if (!r.error().empty()) return;
  // The gates' axis runs the way the camera flies (see CameraPath), so the
  // mouth is the side the camera meets first.
  const w3::MeshDesc gate = RingMesh("", material, {0, 1, 0}, {0, 0, 1}, outer, inner, mouth, depth, sides);
  for (int i = 0; i < count; ++i) {
    // Spreads the gates evenly round a circle in the xy plane: with count 8 they stand 45 degrees
    // apart.
    const double a = 2 * kPi * i / count;
    w3::MeshDesc mesh = gate;
    mesh.name = Numbered(c.name, i);
    b.AddObject(mesh, {radius * std::cos(a), radius * std::sin(a), 0});
    // The gate's axis (local y) turned onto the circle's direction of travel.
    const Vec tangent{-std::sin(a), std::cos(a), 0};
    // With spinning 3, gates 0, 3, 6 and so on turn once per period and the rest stand still; with
    // 1 they all turn. The spin axis is the tangent because the first key has already turned the
    // gate by a: at 90 degrees local y points along (-1, 0, 0).
    b.SetTrack(mesh.name, i % spinning == 0 ? SpinTrack(a, {0, 0, 1}, tangent, 1, period, 8)
                                            : SceneBuilder::RotationTrackAt(a, {0, 0, 1}));
  }
}

void Decks(Reader& r, const Command& c, SceneBuilder& b) {
  const std::string material = r.Word("material");
  const double radius = r.Number("radius"), drop = r.Number("drop");
  const int count = r.Count("count");
  MeshBuilder slab;
  // Width and thickness are halved, as AddBox is given half extents; the one along local y is
  // fixed at 10.
  AddBox(&slab, {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, r.Number("width") / 2, 10.0,
         r.Number("thickness") / 2);
  for (int i = 0; i < count; ++i) {
    // The half step puts the decks between the gates of a tunnel with the same count: with 8 they
    // stand at 22.5, 67.5 degrees and so on.
    const double a = 2 * kPi * (i + 0.5) / count;
    const std::string name = Numbered(c.name, i);
    b.AddObject(slab.Finish(name, material), {radius * std::cos(a), radius * std::sin(a), -drop});
    // Turns local y onto the direction of travel, as for the gates.
    b.SetTrack(name, SceneBuilder::RotationTrackAt(a, {0, 0, 1}));
  }
}

void CameraPath(Reader& r, const Command& c, BuiltScene* scene, SceneBuilder& b) {
  const double radius = r.Number("radius"), lead = r.Number("lead") * kPi / 180.0;
  const double height = r.Number("height"), bob = r.Number("bob");
  const int period = r.Count("period"), keys = r.Count("keys");
  // t is the fraction of the period and ahead an extra angle in radians, so the eye and its target
  // share one path, with the target running lead in front.
  auto along = [=](double t, double ahead) {
    const double a = 2 * kPi * t + ahead;
    // Height follows twice the angle, so the camera rises and falls twice a lap and is back at its
    // starting height when the lap closes.
    return Vec{radius * std::cos(a), radius * std::sin(a), height + bob * std::sin(2 * a)};
  };
  w3::CameraDesc camera;
  camera.name = c.name;
  // The still camera takes the pose at t = 0, which matches the first keys of both tracks below.
  const Vec p = along(0, 0), t = along(0, lead);
  const float position[3] = {static_cast<float>(p.x), static_cast<float>(p.y), static_cast<float>(p.z)};
  const float target[3] = {static_cast<float>(t.x), static_cast<float>(t.y), static_cast<float>(t.z)};
  for (int i = 0; i < 3; ++i) {
    camera.position[i] = position[i];
    camera.target[i] = target[i];
  }
  camera.lens = 35;
  scene->desc.cameras.push_back(camera);

  w3::NodeDesc eye;
  eye.chunk = 0xB003;
  eye.id = b.NewId();
  eye.name = c.name;
  eye.tracks = {PathTrack(period, keys, [&](double s) { return along(s, 0); })};
  scene->desc.nodes.push_back(eye);
  // The copy keeps the camera's name, which ties both nodes to the same camera record; chunk, id
  // and track are replaced.
  w3::NodeDesc look = eye;
  look.chunk = 0xB004;
  look.id = b.NewId();
  look.tracks = {PathTrack(period, keys, [&](double s) { return along(s, lead); })};
  scene->desc.nodes.push_back(look);
}

void Group(Reader& r, const Command& c, BuiltScene* scene, SceneBuilder& b) {
  w3::NodeDesc group;
  group.chunk = 0xB002;
  group.id = b.NewId();
  group.name = "$$$DUMMY";
  // The node name is the same for every group, so the description's own name is kept as the
  // instance name.
  group.instance = c.name;
  group.tracks = {StaticTrack(0xB020, {0, 0, 0}),
                  SpinTrack(0, {0, 0, 1}, r.Axis("axis"), r.Number("turns"), r.Count("period"),
                            r.Count("keys")),
                  StaticTrack(0xB022, {1, 1, 1})};
  scene->desc.nodes.push_back(group);
  // Registers the group under its own name, so that later body and spin commands can find it.
  b.RememberNode(c.name);
}

void Bodies(Reader& r, const Command& c, SceneBuilder& b) {
  const std::string shape = r.Word("shape"), material = r.Word("material");
  const Vec size = r.Vector("size");
  const int count = r.Count("count"), period = r.Count("period"), keys = r.Count("keys");
  const double orbit = r.Number("orbit"), height = r.Number("height"), stagger = r.Number("stagger");
  const double bob = r.Number("bob"), phase = r.Number("phase") * kPi / 180.0;
  const double turns = r.Number("turns"), spins = r.Number("spins");
  const Vec spinAxis = r.Axis("spin");
  // Unit length matters because the path below multiplies this vector by heights; the default axis
  // is z.
  const Vec around = Unit(c.Has("around") ? r.Axis("around") : Vec{0, 0, 1});
  const double map = r.Optional("map", 1.0);
  if (!(map > 0)) r.Fail("'map' must be above 0");
  const std::string parentName = r.Word("parent");
  const int parent = b.NodeId(parentName);
  // The parent must come from an earlier line. A missing parent word gives an empty name, and the
  // first message is kept.
  if (parent < -1) r.Fail("no node '" + parentName + "'");
  if (!r.error().empty()) return;

  MeshBuilder builder;
  w3::MeshDesc mesh;
  if (shape == "cube" || shape == "slab") {
    AddBox(&builder, {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, size.x / 2, size.y / 2, size.z / 2,
           map);
    mesh = builder.Finish("", material);
  } else if (shape == "pyramid") {
    // A pyramid uses only the first and third size, though the description must still give all
    // three.
    mesh = PyramidMesh("", material, size.x, size.z);
  } else {
    r.Fail("unknown shape '" + shape + "'");
    return;
  }
  // The circle's plane: e1, e2 across the orbit's axis; about z they are x and y.
  const Vec e1 = std::fabs(around.x) < 0.9 ? Unit(Cross(Cross(around, {1, 0, 0}), around))
                                           : Unit(Cross(around, {0, 1, 0}));
  const Vec e2 = Cross(around, e1);
  for (int i = 0; i < count; ++i) {
    const double start = phase + 2 * kPi * i / count;
    // Even bodies sit above the height and odd ones below: height 10 with stagger 2 gives 12 and
    // 8.
    const double level = height + (i % 2 == 0 ? stagger : -stagger);
    auto path = [=](double t) {
      // The path meets itself at t = 1 when turns is a whole number, which the loop depends on.
      const double a = start + 2 * kPi * turns * t;
      return e1 * (orbit * std::cos(a)) + e2 * (orbit * std::sin(a)) +
             around * (level + bob * std::sin(2 * kPi * t + start));
    };
    mesh.name = Numbered(c.name, i);
    // The resting position equals the first key of the path.
    b.AddObject(mesh, path(0), parent);
    // With orbit 0 the body keeps the single position key AddObject gave it.
    if (orbit > 0) b.SetTrack(mesh.name, PathTrack(period, keys, path));
    // The first key turns each body by its own starting angle, so all of them face the circle the
    // same way.
    b.SetTrack(mesh.name, SpinTrack(start, around, spinAxis, spins, period, keys));
  }
}

// What the 3DS format and the scene library can hold: counts are 16-bit in
// the file, node ids and parents 16-bit signed, frames 16-bit, names at most
// 63 characters.
bool FitsTheFormat(const BuiltScene& scene, std::string* error) {
  auto fail = [&](const std::string& reason) {
    *error = scene.file + ": " + reason;
    return false;
  };
  if (scene.desc.nodes.size() > 32767) return fail("more than 32767 nodes");
  for (const w3::MeshDesc& mesh : scene.desc.meshes) {
    // WriteMesh stores both counts in 16 bits, where 65536 would wrap to 0.
    if (mesh.vertices.size() / 3 > 65535 || mesh.faces.size() / 4 > 65535) {
      return fail("mesh " + mesh.name + " has more than 65535 vertices or faces");
    }
    if (mesh.name.size() > 63) return fail("a name longer than 63 characters");
  }
  for (const w3::MaterialDesc& material : scene.desc.materials) {
    if (material.name.size() > 63 || material.texture.fileName.size() > 63) {
      return fail("a name longer than 63 characters");
    }
  }
  for (const w3::CameraDesc& camera : scene.desc.cameras) {
    if (camera.name.size() > 63) return fail("a name longer than 63 characters");
  }
  return true;
}

}  // namespace

bool BuildScenes(const std::vector<Command>& commands, std::vector<BuiltScene>* scenes,
                 std::string* error) {
  std::vector<SceneBuilder> builders;
  // The builders point into this list, so it must not reallocate. There can be no more scenes than
  // commands, which makes this reserve enough for a list that starts out empty.
  scenes->reserve(commands.size());
  for (const Command& c : commands) {
    Reader r(c);
    if (c.verb == "scene") {
      BuiltScene scene;
      scene.file = c.name;
      const double first = r.Number("segment", 0), last = r.Number("segment", 1);
      // If a number was missing it reads as 0 and may land here too, but the earlier message
      // stays. The casts below run only on values known to be whole and in range.
      if (!(first >= 0 && first < last && last <= 65535) || first != std::floor(first) ||
          last != std::floor(last)) {
        r.Fail("the segment must be whole frames, 0 <= first < last <= 65535");
      } else {
        scene.desc.startFrame = static_cast<std::uint32_t>(first);
        scene.desc.endFrame = static_cast<std::uint32_t>(last);
      }
      scenes->push_back(scene);
      // Each scene gets its own builder, so node ids restart at 0 and names from an earlier scene
      // are not visible.
      builders.emplace_back(&scenes->back());
    } else if (scenes->empty()) {
      r.Fail("'" + c.verb + "' before any 'scene'");
    } else {
      // A command applies to the most recent scene line.
      BuiltScene* scene = &scenes->back();
      SceneBuilder& b = builders.back();
      if (c.verb == "material") Material(r, c, scene);
      else if (c.verb == "star") b.AddObject(StarMesh(c.name, r.Word("material"), r.Number("size")), {0, 0, 0});
      else if (c.verb == "spin") Spin(r, c, b);
      else if (c.verb == "tunnel") Tunnel(r, c, b);
      else if (c.verb == "decks") Decks(r, c, b);
      else if (c.verb == "camera") CameraPath(r, c, scene, b);
      else if (c.verb == "group") Group(r, c, scene, b);
      else if (c.verb == "body") Bodies(r, c, b);
      else r.Fail("unknown command '" + c.verb + "'");
    }
    // Failures from every command surface here, before the next one runs. Scenes built so far stay
    // in the list, so a caller should ignore it on false.
    if (!r.error().empty()) {
      *error = r.error();
      return false;
    }
  }
  // Runs after the last command, since a scene's totals are known only once all its lines have
  // been applied.
  for (const BuiltScene& scene : *scenes) {
    if (!FitsTheFormat(scene, error)) return false;
  }
  return true;
}

}  // namespace scenegen
