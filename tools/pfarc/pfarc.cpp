// pfarc: the packed music file tool.
//
//   pfarc pack IN.xm OUT.pfarc     compress and scramble a module
//   pfarc unpack IN.pfarc OUT      restore the module
//   pfarc info IN.pfarc            print the header and check the payload
//
// The format and its checks live in engine/packed_module.h, shared with the
// show's music player, so a file this tool accepts is one the show accepts.
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <vector>

#include "engine/packed_module.h"

namespace {

const char kUsage[] =
    "usage: pfarc pack IN.xm OUT.pfarc     pack a module into a packed music file\n"
    "       pfarc unpack IN.pfarc OUT      restore the module from a packed music file\n"
    "       pfarc info IN.pfarc            print the header and check the payload\n"
    "       pfarc --help                   show this text\n"
    "Exit status: 0 on success, 1 on a failure (with a message on stderr), 2 on bad usage.\n";

const char* ResultText(ResultCode code) {
  switch (code) {
    case E_INVALIDARG: return "not a valid packed music file";
    case E_OUTOFMEMORY: return "out of memory";
    default: return "failed";
  }
}

bool ReadWholeFile(const char* path, std::vector<std::uint8_t>* bytes) {
  std::FILE* file = std::fopen(path, "rb");
  if (!file) {
    std::fprintf(stderr, "pfarc: cannot open '%s': %s\n", path, std::strerror(errno));
    return false;
  }
  std::uint8_t chunk[65536];
  size_t got;
  bool ok = true;
  while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0) bytes->insert(bytes->end(), chunk, chunk + got);
  if (std::ferror(file)) {
    std::fprintf(stderr, "pfarc: cannot read '%s': %s\n", path, std::strerror(errno));
    ok = false;
  }
  std::fclose(file);
  return ok;
}

bool WriteWholeFile(const char* path, const std::vector<std::uint8_t>& bytes) {
  std::FILE* file = std::fopen(path, "wb");
  if (!file) {
    std::fprintf(stderr, "pfarc: cannot create '%s': %s\n", path, std::strerror(errno));
    return false;
  }
  bool ok = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  ok = (std::fclose(file) == 0) && ok;
  if (!ok) {
    std::fprintf(stderr, "pfarc: cannot write '%s'\n", path);
    std::remove(path);
  }
  return ok;
}

int Pack(const char* in, const char* out) {
  std::vector<std::uint8_t> module;
  if (!ReadWholeFile(in, &module)) return 1;
  if (module.empty()) {
    std::fprintf(stderr, "pfarc: '%s' is empty\n", in);
    return 1;
  }
  std::vector<std::uint8_t> packed;
  ResultCode result = PackModule(module.data(), module.size(), &packed);
  if (Failed(result)) {
    std::fprintf(stderr, "pfarc: cannot pack '%s': %s\n", in, ResultText(result));
    return 1;
  }
  return WriteWholeFile(out, packed) ? 0 : 1;
}

int Unpack(const char* in, const char* out) {
  std::vector<std::uint8_t> packed;
  if (!ReadWholeFile(in, &packed)) return 1;
  std::vector<std::uint8_t> module;
  ResultCode result = UnpackModule(packed.data(), packed.size(), &module);
  if (Failed(result)) {
    std::fprintf(stderr, "pfarc: cannot unpack '%s': %s\n", in, ResultText(result));
    return 1;
  }
  return WriteWholeFile(out, module) ? 0 : 1;
}

int Info(const char* in) {
  std::vector<std::uint8_t> packed;
  if (!ReadWholeFile(in, &packed)) return 1;
  if (packed.size() < PackedModuleHeaderSize ||
      std::memcmp(packed.data(), PackedModuleMagic, sizeof PackedModuleMagic) != 0) {
    std::fprintf(stderr, "pfarc: '%s' has no PFARC1 header\n", in);
    return 1;
  }
  PackedModuleHeader header = DecodePackedSizes(packed.data() + 6);
  std::uint64_t payloadInFile = packed.size() - PackedModuleHeaderSize;
  std::printf("file:          %s (%zu bytes)\n", in, packed.size());
  std::printf("magic:         PFARC1\n");
  std::printf("unpacked size: %" PRIu32 " bytes\n", header.unpackedSize);
  std::printf("packed size:   %" PRIu32 " bytes\n", header.packedSize);
  if (header.packedSize > payloadInFile)
    std::printf("               beyond the file's end: only %" PRIu64 " bytes follow the header\n", payloadInFile);
  else
    std::printf("trailing:      %" PRIu64 " bytes (ignored)\n", payloadInFile - header.packedSize);
  std::vector<std::uint8_t> module;
  ResultCode result = UnpackModule(packed.data(), packed.size(), &module);
  if (Failed(result)) {
    std::printf("payload:       INVALID (%s)\n", ResultText(result));
    return 1;
  }
  std::printf("payload:       ok, inflates to the unpacked size\n");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (argc == 4 && std::strcmp(argv[1], "pack") == 0) return Pack(argv[2], argv[3]);
  if (argc == 4 && std::strcmp(argv[1], "unpack") == 0) return Unpack(argv[2], argv[3]);
  if (argc == 3 && std::strcmp(argv[1], "info") == 0) return Info(argv[2]);
  std::fputs(kUsage, stderr);
  return 2;
}
