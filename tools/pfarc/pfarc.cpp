// pfarc: the packed music file tool.
//
//   pfarc pack IN.xm OUT.pfarc     compress and scramble a module
//   pfarc unpack IN.pfarc OUT      restore the module
//   pfarc info IN.pfarc            print the header and check the payload
//
// The format and its checks live in engine/packed_module.h, shared with the
// show's music player, and a module is checked with the audio library's own
// loader, so a file this tool accepts is one the show plays.
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/packed_module.h"
#include "platform/audio_mixer.h"
#include "platform/host.h"

namespace {

const char kUsage[] =
    "usage: pfarc pack IN.xm OUT.pfarc     pack a module into a packed music file\n"
    "       pfarc unpack IN.pfarc OUT      restore the module from a packed music file\n"
    "       pfarc info IN.pfarc            print the header and check the payload\n"
    "       pfarc --help | --version\n"
    "Exit status: 0 on success, 1 on a failure (with a message on stderr), 2 on bad usage.\n";

using Bytes = std::vector<std::uint8_t>;

// Only prints; the caller still has to return its own failure status.
void Fail(const char* file, const std::string& reason) {
  std::fprintf(stderr, "pfarc: %s: %s\n", file, reason.c_str());
}

int BadUsage(const std::string& problem) {
  // An empty problem means no command was given, and then the usage text alone is enough.
  if (!problem.empty()) std::fprintf(stderr, "pfarc: %s\n", problem.c_str());
  std::fputs(kUsage, stderr);
  return 2;
}

// A module may hold PackedModuleMaxUnpackedSize bytes, and its packed file
// hardly more (deflate adds a few bytes in 16 KiB): anything larger is
// refused as it is read, never read whole (nor a device such as /dev/zero).
constexpr std::uint64_t MaxInputSize = PackedModuleMaxUnpackedSize + PackedModuleMaxUnpackedSize / 64 + 4096;

bool ReadWholeFile(const char* path, std::uint64_t limit, Bytes* bytes) {
  std::string reason;
  if (host::ReadWholeFile(path, limit, bytes, &reason)) return true;
  if (reason.rfind("is larger than", 0) == 0) {
    reason = "larger than " + std::to_string(PackedModuleMaxUnpackedSize >> 20) +
             " MiB, the most a packed music file may hold";
  }
  Fail(path, reason);
  return false;
}

// Through a new file beside `path` that replaces it only once complete: a
// failed write leaves `path` as it was, and a device or pipe there is refused.
bool WriteWholeFile(const char* path, const Bytes& bytes) {
  std::string reason;
  if (host::WriteFileAtomically(path, bytes.data(), bytes.size(), &reason)) return true;
  Fail(path, reason);
  return false;
}

// Why the music player refuses a packed file, in the order it checks.
std::string WhyNotPacked(const Bytes& packed, ResultCode result) {
  // Comes first because running out of memory says nothing about the file's contents.
  if (result == E_OUTOFMEMORY) return "out of memory";
  if (packed.size() < PackedModuleHeaderSize ||
      std::memcmp(packed.data(), PackedModuleMagic, sizeof PackedModuleMagic) != 0)
    return "not a packed music file (no PFARC1 header)";
  // The two sizes follow the 6 characters of the magic. The size test above must come first: it
  // makes sure that the header is there to decode and that the subtraction below does not wrap.
  const PackedModuleHeader header = DecodePackedSizes(packed.data() + 6);
  const std::uint64_t payloadInFile = packed.size() - PackedModuleHeaderSize;
  const std::string u = std::to_string(header.unpackedSize), p = std::to_string(header.packedSize);
  if (header.packedSize == 0) return "the payload size is 0";
  if (header.packedSize > payloadInFile)
    return "the payload of " + p + " bytes runs beyond the file's end (" + std::to_string(payloadInFile) +
           " bytes follow the header)";
  if (header.unpackedSize > PackedModuleMaxUnpackedSize)
    return "the module size " + u + " is beyond the " + std::to_string(PackedModuleMaxUnpackedSize >> 20) +
           " MiB limit";
  if (header.unpackedSize > DeflateMaxRatio * header.packedSize)
    return "the module size " + u + " is more than " + p + " bytes can inflate to";
  // Reached when all the header's numbers are plausible, which leaves the payload itself as the
  // cause.
  return "the payload does not inflate to exactly " + u + " bytes (damaged or not scrambled with the key)";
}

// The audio library's verdict on a module, as the show's player would get it.
bool IsPlayable(const char* file, const Bytes& module) {
  std::string reason;
  if (audio::CheckModule(module.data(), module.size(), &reason)) return true;
  Fail(file, "not a module the show can play (libopenmpt: " + reason + ")");
  return false;
}

int Pack(const char* in, const char* out) {
  Bytes module;
  if (!ReadWholeFile(in, PackedModuleMaxUnpackedSize, &module)) return 1;
  if (module.size() > PackedModuleMaxUnpackedSize) {
    Fail(in, "larger than " + std::to_string(PackedModuleMaxUnpackedSize >> 20) +
                 " MiB, the most a packed music file may hold");
    return 1;
  }
  if (!IsPlayable(in, module)) return 1;
  Bytes packed;
  const ResultCode result = PackModule(module.data(), module.size(), &packed);
  if (Failed(result)) {
    Fail(in, result == E_OUTOFMEMORY ? "out of memory" : "cannot be packed");
    return 1;
  }
  return WriteWholeFile(out, packed) ? 0 : 1;
}

int Unpack(const char* in, const char* out) {
  Bytes packed;
  if (!ReadWholeFile(in, MaxInputSize, &packed)) return 1;
  Bytes module;
  const ResultCode result = UnpackModule(packed.data(), packed.size(), &module);
  if (Failed(result)) {
    Fail(in, WhyNotPacked(packed, result));
    return 1;
  }
  return WriteWholeFile(out, module) ? 0 : 1;
}

int Info(const char* in) {
  Bytes packed;
  if (!ReadWholeFile(in, MaxInputSize, &packed)) return 1;
  if (packed.size() < PackedModuleHeaderSize ||
      std::memcmp(packed.data(), PackedModuleMagic, sizeof PackedModuleMagic) != 0) {
    Fail(in, WhyNotPacked(packed, E_INVALIDARG));
    return 1;
  }
  const PackedModuleHeader header = DecodePackedSizes(packed.data() + 6);
  const std::uint64_t payloadInFile = packed.size() - PackedModuleHeaderSize;
  std::printf("file:          %s (%zu bytes)\n", in, packed.size());
  std::printf("magic:         PFARC1\n");
  std::printf("unpacked size: %" PRIu32 " bytes\n", header.unpackedSize);
  std::printf("packed size:   %" PRIu32 " bytes\n", header.packedSize);
  if (header.packedSize <= payloadInFile)
    std::printf("trailing:      %" PRIu64 " bytes (ignored)\n", payloadInFile - header.packedSize);
  Bytes module;
  const ResultCode result = UnpackModule(packed.data(), packed.size(), &module);
  if (Failed(result)) {
    std::printf("payload:       INVALID\n");
    Fail(in, WhyNotPacked(packed, result));
    return 1;
  }
  std::string reason;
  if (!audio::CheckModule(module.data(), module.size(), &reason)) {
    std::printf("payload:       INVALID\n");
    Fail(in, "the payload is not a module the show can play (libopenmpt: " + reason + ")");
    return 1;
  }
  std::printf("payload:       ok, inflates to the unpacked size and loads as a module\n");
  return 0;
}

int Run(int argc, char** argv) {
  const std::string command = argc > 1 ? argv[1] : "";
  if (argc == 2 && (command == "--help" || command == "-h")) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (argc == 2 && command == "--version") {
    std::printf("pfarc (Grelbit) %s\n", GRELBIT_VERSION);
    return 0;
  }
  const bool pack = command == "pack", unpack = command == "unpack", info = command == "info";
  if (!pack && !unpack && !info) return BadUsage(command.empty() ? "" : "unknown command " + command);
  if (argc != (info ? 3 : 4)) return BadUsage(command + " takes " + (info ? "one file" : "two files"));
  if (pack) return Pack(argv[2], argv[3]);
  if (unpack) return Unpack(argv[2], argv[3]);
  return Info(argv[2]);
}

}  // namespace

int main(int argc, char** argv) {
  host::PrepareProcess(&argc, &argv);
  return host::FinishOutput("pfarc", Run(argc, argv));
}
