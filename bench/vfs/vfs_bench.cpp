// Opening and reading 200 files of 64 KiB: through the file system from a
// folder and from an archive, beside plain stdio and beside PhysicsFS reading
// the same files from a stored zip (mount included, as for our archive).
//
//   build/bench/vfs/vfs_bench --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>
#include <physfs.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "archive_image.h"
#include "vfs/xfile.h"

namespace {

constexpr int FileCount = 200;
// One round reads 200 * 65536 = 13107200 bytes, 12.5 MiB, which is what every benchmark reports
// per iteration.
constexpr std::size_t FileSize = 64 * 1024;

// The number is padded to three digits, so 7 gives file007.bin. The folder, the archive and the
// zip all use these names.
std::string FileName(int i) {
  char name[32];
  std::snprintf(name, sizeof name, "file%03d.bin", i);
  return name;
}

// The bytes depend on the index alone, so every run measures the same data while the files differ
// from one another.
Bytes FileContents(int i) {
  Bytes data(FileSize);
  std::uint32_t state = 0x9E3779B9u * (i + 1);
  for (std::uint8_t& byte : data) {
    state = state * 214013u + 2531011u;
    // The low bits of such a generator repeat after short periods, so bits 16 to 23 are taken
    // instead.
    byte = static_cast<std::uint8_t>(state >> 16);
  }
  return data;
}

void WriteBytes(const std::string& path, const Bytes& data) {
  std::FILE* out = std::fopen(path.c_str(), "wb");
  if (!out || std::fwrite(data.data(), 1, data.size(), out) != data.size()) std::abort();
  std::fclose(out);
}

// Writes the low byte first whatever the host's byte order, as zip requires; bits above the
// sixteenth are dropped. Through Put32, 0x04034b50 becomes 50 4B 03 04.
void Put16(Bytes* out, unsigned value) {
  out->push_back(value & 0xFF);
  out->push_back((value >> 8) & 0xFF);
}
void Put32(Bytes* out, std::uint32_t value) {
  Put16(out, value & 0xFFFF);
  Put16(out, value >> 16);
}

// A zip of stored (uncompressed) members: local headers, data, central
// directory, end record.
Bytes StoredZip(const std::vector<ArchiveNode>& files) {
  // Both parts grow in one pass, but the directory must follow all the members, so it is collected
  // apart and appended at the end.
  Bytes zip, central;
  for (const ArchiveNode& file : files) {
    // Taken before the local header is added, since the directory entry must point at that header.
    // The first file is at 0; the second is at 30 + 11 + 65536 = 65577, for header, name and data.
    const std::uint32_t offset = static_cast<std::uint32_t>(zip.size());
    const std::uint32_t crc = static_cast<std::uint32_t>(crc32(0, file.data.data(), static_cast<uInt>(file.data.size())));
    const std::uint32_t size = static_cast<std::uint32_t>(file.data.size());
    Put32(&zip, 0x04034b50);
    // Version needed, flags, method 0 for stored, time and date. The date 0x21 is month 1, day 1
    // of the format's first year, 1980, because a zero month or day would be no valid date.
    Put16(&zip, 10); Put16(&zip, 0); Put16(&zip, 0); Put16(&zip, 0); Put16(&zip, 0x21);
    // The compressed and uncompressed sizes are equal because the data is stored as it is.
    Put32(&zip, crc); Put32(&zip, size); Put32(&zip, size);
    Put16(&zip, static_cast<unsigned>(file.name.size())); Put16(&zip, 0);
    zip.insert(zip.end(), file.name.begin(), file.name.end());
    zip.insert(zip.end(), file.data.begin(), file.data.end());

    Put32(&central, 0x02014b50);
    Put16(&central, 20); Put16(&central, 10); Put16(&central, 0); Put16(&central, 0);
    Put16(&central, 0); Put16(&central, 0x21);
    Put32(&central, crc); Put32(&central, size); Put32(&central, size);
    Put16(&central, static_cast<unsigned>(file.name.size()));
    Put16(&central, 0); Put16(&central, 0); Put16(&central, 0); Put16(&central, 0);
    Put32(&central, 0); Put32(&central, offset);
    central.insert(central.end(), file.name.begin(), file.name.end());
  }
  // Must be read before the directory is appended; the end record uses it to find the directory.
  const std::uint32_t centralOffset = static_cast<std::uint32_t>(zip.size());
  zip.insert(zip.end(), central.begin(), central.end());
  Put32(&zip, 0x06054b50);
  Put16(&zip, 0); Put16(&zip, 0);
  // The entry count is written twice, for this disk and for the whole archive. It has 16 bits and
  // the offsets have 32, so this writer suits only archives below the zip64 limits.
  Put16(&zip, static_cast<unsigned>(files.size())); Put16(&zip, static_cast<unsigned>(files.size()));
  Put32(&zip, static_cast<std::uint32_t>(central.size())); Put32(&zip, centralOffset);
  Put16(&zip, 0);
  return zip;
}

// Three scratch folders: res/ with plain files, res.vtl alone, and a zip.
struct Fixture {
  std::string folderDir, archiveDir, zipPath;
  Fixture() {
    // mkdtemp fills in the X's in place, so this must be a writable array and the root is copied
    // from it only after the call.
    char pattern[] = "/tmp/vfs-bench-XXXXXX";
    if (!mkdtemp(pattern)) std::abort();
    const std::string root = pattern;
    folderDir = root + "/folder";
    archiveDir = root + "/archive";
    zipPath = root + "/files.zip";
    if (std::system(("mkdir -p " + folderDir + "/res " + archiveDir).c_str()) != 0) std::abort();
    std::vector<ArchiveNode> files;
    for (int i = 0; i < FileCount; ++i) {
      ArchiveNode node;
      node.name = FileName(i);
      node.data = FileContents(i);
      // Written out before the node is moved into the list, which leaves its name and data
      // unspecified.
      WriteBytes(folderDir + "/res/" + node.name, node.data);
      files.push_back(std::move(node));
    }
    Bytes image;
    std::string error;
    if (!BuildArchiveImage(files, &image, &error)) std::abort();
    WriteBytes(archiveDir + "/res.vtl", image);
    WriteBytes(zipPath, StoredZip(files));
  }
};

// Built on the first call and then shared, so the folder, archive and zip hold the same contents
// for every benchmark.
const Fixture& TheFixture() {
  static const Fixture fixture;
  return fixture;
}

std::vector<std::uint8_t> buffer(FileSize);

void BM_StdioFopen(benchmark::State& state) {
  // The working directory belongs to the whole process and the paths used here are relative, so
  // each benchmark that relies on it sets its own.
  if (chdir(TheFixture().folderDir.c_str()) != 0) std::abort();
  for (auto _ : state) {
    for (int i = 0; i < FileCount; ++i) {
      std::FILE* in = std::fopen(("res/" + FileName(i)).c_str(), "rb");
      if (!in || std::fread(buffer.data(), 1, FileSize, in) != FileSize) std::abort();
      std::fclose(in);
    }
  }
  state.SetBytesProcessed(state.iterations() * FileCount * FileSize);
}

// Needs the caller to have set the working directory and search path. A handle of 0 means the open
// failed, and any failure aborts so that no figure comes from a partial read.
void ReadAllThroughVfs() {
  for (int i = 0; i < FileCount; ++i) {
    const int handle = XF_Open(FileName(i).c_str());
    if (!handle || !XF_Read(buffer.data(), FileSize, handle)) std::abort();
    XF_Close(handle);
  }
}

void BM_VfsFolder(benchmark::State& state) {
  if (chdir(TheFixture().folderDir.c_str()) != 0) std::abort();
  XF_SetSearchPath("res");
  for (auto _ : state) ReadAllThroughVfs();
  state.SetBytesProcessed(state.iterations() * FileCount * FileSize);
}

void BM_VfsArchiveWithMount(benchmark::State& state) {
  if (chdir(TheFixture().archiveDir.c_str()) != 0) std::abort();
  // The same name as in BM_VfsFolder, but from this directory it can only lead to res.vtl.
  XF_SetSearchPath("res");
  for (auto _ : state) {
    XF_Shutdown();  // every round mounts res.vtl afresh
    ReadAllThroughVfs();
  }
  state.SetBytesProcessed(state.iterations() * FileCount * FileSize);
}

void BM_PhysfsStoredZipWithMount(benchmark::State& state) {
  // The benchmark function can be entered more than once in a process, while PhysicsFS is to be
  // initialised once.
  if (!PHYSFS_isInit() && !PHYSFS_init(nullptr)) std::abort();
  for (auto _ : state) {
    // A null mount point is the root of the virtual tree, so the members open by their bare names.
    // Mounting and unmounting both fall inside the timed round.
    if (!PHYSFS_mount(TheFixture().zipPath.c_str(), nullptr, 0)) std::abort();
    for (int i = 0; i < FileCount; ++i) {
      PHYSFS_File* file = PHYSFS_openRead(FileName(i).c_str());
      if (!file || PHYSFS_readBytes(file, buffer.data(), FileSize) != static_cast<PHYSFS_sint64>(FileSize)) std::abort();
      PHYSFS_close(file);
    }
    PHYSFS_unmount(TheFixture().zipPath.c_str());
  }
  state.SetBytesProcessed(state.iterations() * FileCount * FileSize);
}

BENCHMARK(BM_StdioFopen)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VfsFolder)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VfsArchiveWithMount)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PhysfsStoredZipWithMount)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
