/*
 * Turns folders into archive images and images back into trees of ArchiveNode. Packing runs from
 * ReadFolder, which loads a folder's tree into memory, to BuildLevel, which builds the nested
 * images first and then lays out header, directory and contents. Reading runs through ParseLevel,
 * which checks header and entries before following their offsets. Both directions recurse once per
 * nested archive, share one depth limit and report failure as false with a message. The name rules
 * sit in FindLevelNameFaults: building refuses a level that breaks them, while parsing accepts it
 * and leaves the caller to ask FindNameFaults.
 */
#include "archive_image.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unordered_map>

#include "platform/host.h"
#include "services/ascii_case.h"
#include "vfs/xda_format.h"

namespace {

// Works on its own copy, so the node keeps its spelling for the messages.
std::string Lower(std::string text) {
  for (char& c : text) c = AsciiLower(c);
  return text;
}

bool ReadFolder(const std::string& folder, std::vector<ArchiveNode>* children, std::string* error) {
  std::vector<std::string> names;
  if (!host::ListFolder(folder, &names)) {
    *error = host::DisplayPath(folder) + ": " + std::strerror(errno);
    return false;
  }
  // The order is by character code, so "B.txt" comes before "a.txt". It becomes the directory
  // order of the image, and verify compares two trees index by index, so it must not vary between
  // runs.
  std::sort(names.begin(), names.end());

  for (const std::string& name : names) {
    const std::string path = folder + "/" + name;
    const host::PathKind kind = host::KindOfPath(path);
    // A name can vanish between the listing and this look-up; that ends the read, so that no image
    // is built with an entry silently left out.
    if (kind == host::PathKind::Missing) {
      *error = host::DisplayPath(path) + ": " + std::strerror(errno);
      return false;
    }
    ArchiveNode node;
    node.name = name;
    if (kind == host::PathKind::Directory) {
      node.isArchive = true;
      if (!ReadFolder(path, &node.children, error)) return false;
    } else if (kind == host::PathKind::File) {
      // ReadWholeFile gives the bare reason without a path, so it is collected apart and the path
      // put in front.
      std::string reason;
      if (!ReadWholeFile(path, &node.data, &reason)) {
        *error = host::DisplayPath(path) + ": " + reason;
        return false;
      }
    } else {
      *error = host::DisplayPath(path) + ": not a file or folder";
      return false;
    }
    children->push_back(std::move(node));
  }
  return true;
}

// The outermost archive is depth 0 and depth 64 still passes, so 64 levels of nested archives fit
// below it. Building and parsing use the same limit, so an image that can be built is not refused
// here for its depth.
constexpr int MaxNestingDepth = 64;

// Entries may overlap, so a hostile image can name the same nested archive
// many times at every level; the budget bounds the work to a multiple of the
// image's size instead of letting it grow exponentially.
struct ParseBudget {
  std::uint64_t remaining;
  // Comparing before subtracting keeps the unsigned count from wrapping. With 100 remaining,
  // Spend(60) leaves 40; a second Spend(60) fails and the count stays at 40.
  bool Spend(std::uint64_t amount) {
    if (amount > remaining) return false;
    remaining -= amount;
    return true;
  }
};

// `bytes` and `size` span just this level's archive, and its offsets count from its own start. A
// file at offset 100 in a nested archive that itself lies at offset 500 is found at byte 600 of
// the outer image. On failure `children` keeps the entries parsed before the fault.
bool ParseLevel(const std::uint8_t* bytes, std::uint64_t size, int depth, const std::string& where,
                ParseBudget* budget, std::vector<ArchiveNode>* children, std::string* error) {
  if (depth > MaxNestingDepth) {
    *error = where + ": archives nested too deeply";
    return false;
  }
  if (size < XDA_HeaderSize) {
    *error = where + ": shorter than the 32-byte header";
    return false;
  }
  XDA_Header header;
  if (!XDA_DecodeHeader(bytes, &header)) {
    *error = where + ": wrong magic or version";
    return false;
  }
  if (!XDA_DirectoryFits(header, size)) {
    *error = where + ": directory lies beyond the end";
    return false;
  }
  for (std::uint32_t i = 0; i < header.entryCount; ++i) {
    XF_DirEntry entry;
    // The index is widened to 64 bits before multiplying, so the position in a large directory is
    // not cut to 32 bits.
    XDA_DecodeEntry(bytes + header.directoryOffset + std::uint64_t{i} * XDA_EntrySize, &entry);
    const std::string label = where + ": entry " + std::to_string(i);
    if (!XDA_EntryNameIsValid(entry)) {
      *error = label + ": name has no terminator";
      return false;
    }
    ArchiveNode node;
    // Copies up to the terminator, so the check above has to come first.
    node.name = entry.name;
    if (!XDA_EntryFits(entry, size)) {
      *error = label + " (" + node.name + "): data lies outside the archive";
      return false;
    }
    const bool nested = (entry.flags & XDA_FlagArchive) != 0;
    // A file is charged for its record and its data before the data is copied. A nested archive is
    // charged for its record alone, because its contents are charged entry by entry in the
    // recursive call.
    if (!budget->Spend(XDA_EntrySize + (nested ? 0 : entry.size))) {
      *error = label + " (" + node.name + "): entries overlap too much to unpack";
      return false;
    }
    const std::uint8_t* data = bytes + entry.offset;
    if (nested) {
      node.isArchive = true;
      if (!ParseLevel(data, entry.size, depth + 1, where + "\\" + node.name, budget, &node.children, error)) {
        return false;
      }
    } else {
      // The tree owns a copy of the data, so the image may be freed once parsing is done.
      node.data.assign(data, data + entry.size);
    }
    children->push_back(std::move(node));
  }
  return true;
}

const char* KindOf(const ArchiveNode& node) { return node.isArchive ? "nested archive" : "file"; }

// The faults of one level's names, each compared with the entries before it.
void FindLevelNameFaults(const std::vector<ArchiveNode>& children, const std::string& where,
                         std::vector<std::string>* faults) {
  // The first entry of each folded name: one look-up per entry, so that an
  // archive of a million entries is checked in moments.
  std::unordered_map<std::string, std::size_t> firstOf;
  firstOf.reserve(children.size());
  for (std::size_t i = 0; i < children.size(); ++i) {
    const ArchiveNode& node = children[i];
    const std::string label = where + ": entry " + std::to_string(i) + " \"" + node.name + "\" (" + KindOf(node) + "): ";
    // emplace leaves an existing key alone, so the index stays that of the first holder. For "A",
    // "a", "a" the third entry is compared with entry 0 and reported as differing in case,
    // although it equals entry 1.
    const auto found = firstOf.emplace(Lower(node.name), i);
    if (node.name.empty()) {
      faults->push_back(label + "empty name");
      continue;
    }
    if (node.name == "." || node.name == "..") {
      faults->push_back(label + "names a folder, not an entry of its own");
      continue;
    }
    // From here on the tests are independent: a name that holds '/' and also repeats an earlier
    // one gets a message for each.
    if (node.name.find('/') != std::string::npos) faults->push_back(label + "holds '/', which no file name may");
    if (node.name.find('\\') != std::string::npos) faults->push_back(label + "holds '\\', the path separator");
    if (!found.second) {
      const std::size_t earlier = found.first->second;
      const ArchiveNode& first = children[earlier];
      const std::string which = "entry " + std::to_string(earlier);
      std::string fault = first.name == node.name ? "same name as " + which
                                                  : "differs from " + which + " \"" + first.name + "\" only in letter case";
      if (first.isArchive != node.isArchive) fault += std::string(", which is a ") + KindOf(first);
      faults->push_back(label + fault + "; the file system serves " + which + " only");
    }
  }
}

// `where` names the level in messages; a nested archive's is `where`,
// `separator` and its name.
bool BuildLevel(const std::vector<ArchiveNode>& children, const std::string& where, const std::string& separator,
                int depth, Bytes* image, std::string* error) {
  // No deeper than verify, extract and the show's file system go.
  if (depth > MaxNestingDepth) {
    *error = where + ": folders nested too deeply (at most " + std::to_string(MaxNestingDepth) +
             " levels of nested archives are read)";
    return false;
  }
  std::vector<std::string> faults;
  FindLevelNameFaults(children, where, &faults);
  if (!faults.empty()) {
    *error = faults.front();
    return false;
  }
  std::vector<Bytes> payloads;
  for (const ArchiveNode& child : children) {
    if (child.name.size() >= XDA_NameSize) {
      *error = where + ": \"" + child.name + "\": a name holds at most 43 characters";
      return false;
    }
    Bytes payload;
    if (child.isArchive) {
      // A nested image is built whole before this level is laid out, since its size decides the
      // offsets of the entries after it.
      if (!BuildLevel(child.children, where + separator + child.name, separator, depth + 1, &payload, error)) {
        return false;
      }
    } else {
      payload = child.data;
    }
    payloads.push_back(std::move(payload));
  }

  const std::uint64_t directoryOffset = XDA_HeaderSize;
  std::uint64_t total = directoryOffset + std::uint64_t{children.size()} * XDA_EntrySize;
  for (const Bytes& payload : payloads) total += payload.size();
  // The sum is kept in 64 bits and checked here, which makes the narrowing to 32 bits of the entry
  // count, offsets and sizes below lossless.
  if (total > UINT32_MAX) {
    *error = where + ": the archive would exceed 4 GiB";
    return false;
  }

  image->assign(total, 0);
  XDA_Header header{static_cast<std::uint32_t>(directoryOffset), static_cast<std::uint32_t>(children.size())};
  XDA_EncodeHeader(header, image->data());
  // Contents follow the directory without gaps, in entry order: for files of 10 and 5 bytes the
  // second starts 10 bytes after the first, and the image ends 5 bytes later.
  std::uint64_t offset = directoryOffset + std::uint64_t{children.size()} * XDA_EntrySize;
  for (std::size_t i = 0; i < children.size(); ++i) {
    XF_DirEntry entry{};
    // The extra byte is the terminator; the length check above left room for it.
    std::memcpy(entry.name, children[i].name.c_str(), children[i].name.size() + 1);
    entry.offset = static_cast<std::uint32_t>(offset);
    entry.size = static_cast<std::uint32_t>(payloads[i].size());
    entry.flags = children[i].isArchive ? XDA_FlagArchive : 0;
    XDA_EncodeEntry(entry, image->data() + directoryOffset + i * XDA_EntrySize);
    std::copy(payloads[i].begin(), payloads[i].end(), image->begin() + static_cast<std::ptrdiff_t>(offset));
    offset += payloads[i].size();
  }
  return true;
}

}  // namespace

// An archive's offsets are 32-bit: no file it can hold, and no archive, is
// larger than 4 GiB, so nothing larger is read (nor a device without end).
bool ReadWholeFile(const std::string& path, Bytes* data, std::string* reason) {
  return host::ReadWholeFile(path, UINT32_MAX, data, reason);
}

// Lists a level's own faults first, then descends into its nested archives in order. Unlike
// BuildLevel, it does not stop at the first fault.
std::vector<std::string> FindNameFaults(const std::vector<ArchiveNode>& children, const std::string& where) {
  std::vector<std::string> faults;
  FindLevelNameFaults(children, where, &faults);
  for (const ArchiveNode& node : children) {
    if (!node.isArchive) continue;
    for (std::string& fault : FindNameFaults(node.children, where + "\\" + node.name)) faults.push_back(std::move(fault));
  }
  return faults;
}

bool BuildArchiveImage(const std::vector<ArchiveNode>& children, Bytes* image, std::string* error) {
  return BuildLevel(children, "archive", "\\", 0, image, error);
}

bool BuildArchiveFromFolder(const std::string& folder, Bytes* image, std::string* error) {
  std::vector<ArchiveNode> children;
  if (!ReadFolder(folder, &children, error)) return false;
  // A level's faults name its folder as the user would type it.
  std::string root = folder;
  while (root.size() > 1 && host::IsSeparator(root.back())) root.pop_back();
  // The trimmed root serves the messages only; the folder was read under the name given.
  return BuildLevel(children, host::DisplayPath(root), host::DisplayPath("/"), 0, image, error);
}

bool ParseArchiveImage(const Bytes& image, std::vector<ArchiveNode>* children, std::string* error) {
  children->clear();
  // One budget serves all levels. An image of 1,000 bytes gets 8,000 + 1,048,576 = 1,056,576; the
  // fixed part leaves small images room for many entries.
  ParseBudget budget{8 * std::uint64_t{image.size()} + (1u << 20)};
  return ParseLevel(image.data(), image.size(), 0, "archive", &budget, children, error);
}
