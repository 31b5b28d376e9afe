// texturegen: paints the show's textures from the asset list and writes them
// as PNG files, byte for byte the same on every run, plus a contact sheet of
// all of them as the show displays them (texture gamma 0.5, alpha over the
// sky-blue background, tiles repeated 2 x 2). It also paints the pictures the
// Windows executable carries as resources (windows_art.h).
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "art.h"
#include "canvas.h"
#include "lettering.h"
#include "windows_art.h"
#include "windows_images.h"

namespace {

// One line of the asset list. `file` is a bare name that is joined to the output folder, and
// `text` is empty when the line has none.
struct Entry {
  std::string file, painter, kind, text;
  int width = 0, height = 0;
  int line = 0;  // in the asset list, for messages
};

const char kUsage[] =
    "usage: texturegen --assets <list> --out <dir> [--sheet <png>] [--preview <dir>]\n"
    "       texturegen --assets <list> --windows-art <dir>\n"
    "       texturegen --assets <list> --icons <dir>\n"
    "       texturegen --help | --version\n"
    "Paints every texture named in the asset list into <dir> (created when missing)\n"
    "and, with --sheet, a contact sheet of them as the show displays them; with\n"
    "--preview, each one full size as displayed.\n"
    "With --windows-art, writes the pictures of the Windows executable's resources\n"
    "into <dir> instead: grelbit.ico (the \"G\" of the list's vtl_logo.png),\n"
    "banner_critical.bmp and banner_warning.bmp.\n"
    "With --icons, writes the same icon as PNG pictures for Linux desktops, in the\n"
    "layout of an icon theme: <dir>/<n>x<n>/apps/grelbit.png for n = 16, 24, 32,\n"
    "48, 64, 128 and 256.\n"
    "Asset list lines: <file> <painter> <width> <height> <gray|rgb|rgba|palette> [text]\n"
    "Painters: logo spheres mandelbrot valley closing glow darkdisc facets marble\n"
    "          truchet stainedglass ripples weave\n";

void Fail(const std::string& where, const std::string& reason) {
  std::fprintf(stderr, "texturegen: %s: %s\n", where.c_str(), reason.c_str());
}

// Returns exit status 2 so that main can return the call directly; failures while reading,
// painting or writing give 1 instead.
int BadUsage(const std::string& problem) {
  std::fprintf(stderr, "texturegen: %s\n%s", problem.c_str(), kUsage);
  return 2;
}

// Leaves `*kind` untouched when the name is unknown, so the result must be checked before the kind
// is used.
bool KindOf(const std::string& name, PngKind* kind) {
  if (name == "gray") *kind = PngKind::Gray;
  else if (name == "rgb") *kind = PngKind::RGB;
  else if (name == "rgba") *kind = PngKind::RGBA;
  else if (name == "palette") *kind = PngKind::Palette;
  else return false;
  return true;
}

// Reads the asset list; false after naming the file, the line and the
// reason of the first bad entry.
bool ReadAssets(const std::string& path, std::vector<Entry>* entries) {
  std::ifstream in(path);
  if (!in) {
    Fail(path, std::strerror(errno));
    return false;
  }
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    // A line of blanks, including one with just a carriage return, is skipped. That test comes
    // first, so line[0] is read from a line that has at least one character. A '#' marks a comment
    // in the first column alone.
    if (line.find_first_not_of(" \t\r") == std::string::npos || line[0] == '#') continue;
    const std::string where = path + ":" + std::to_string(number);
    std::istringstream fields(line);
    Entry e;
    e.line = number;
    // Extraction fails both when a field is missing and when a size is not a number, so the one
    // message covers both cases.
    if (!(fields >> e.file >> e.painter >> e.width >> e.height >> e.kind)) {
      Fail(where, "expected <file> <painter> <width> <height> <kind> [text]");
      return false;
    }
    // Takes the rest of the line with its inner spaces, so a title may have several words. With
    // nothing left, the text stays empty.
    std::getline(fields >> std::ws, e.text);
    PngKind kind;
    // The upper bound also keeps later int arithmetic in range: 4096 * 4096 * 4 is about 67
    // million.
    if (e.width < 1 || e.height < 1 || e.width > 4096 || e.height > 4096) {
      Fail(where, "width and height must be 1 to 4096, not " + std::to_string(e.width) + " x " +
                      std::to_string(e.height));
      return false;
    }
    // Checking here lets main convert the kind again later without looking at the result.
    if (!KindOf(e.kind, &kind)) {
      Fail(where, "unknown kind '" + e.kind + "' (gray, rgb, rgba or palette)");
      return false;
    }
    // The name is appended to the output and preview folders, and a '/' would lead to a subfolder
    // that nobody has made.
    if (e.file.find('/') != std::string::npos) {
      Fail(where, "the file name '" + e.file + "' must not hold '/'");
      return false;
    }
    entries->push_back(e);
  }
  // The loop ends the same way at the end of the file and on a read error; bad() tells them apart,
  // so a half-read list is not taken for a whole one.
  if (in.bad()) {
    Fail(path, std::strerror(errno));
    return false;
  }
  if (entries->empty()) {
    Fail(path, "no entries");
    return false;
  }
  return true;
}

// Makes `folder` and any folder above it that is missing.
bool MakeFolders(const std::string& folder) {
  // Walks the path one slash at a time: "a/b/c" tries "a", "a/b" and then "a/b/c", the last when
  // find returns npos and substr takes everything. Starting at 1 skips the leading '/' of an
  // absolute path.
  for (std::size_t slash = folder.find('/', 1);; slash = folder.find('/', slash + 1)) {
    const std::string part = folder.substr(0, slash);
    // An existing name is accepted, which makes repeated runs work, but EEXIST is also what mkdir
    // reports when the name is a plain file.
    if (!part.empty() && mkdir(part.c_str(), 0777) != 0 && errno != EEXIST) {
      Fail(part, std::strerror(errno));
      return false;
    }
    if (slash == std::string::npos) break;
  }
  struct stat info;
  // Settles what EEXIST left open: the full path must exist and be a folder. An empty path also
  // ends here, since it skips mkdir and fails stat.
  if (stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
    Fail(folder, "not a folder");
    return false;
  }
  return true;
}

// Paints the entry; false with the reason in `reason`.
bool PaintEntry(const Entry& e, Canvas* canvas, std::string* reason) {
  // The table holds calls that have not run yet; just the chosen one paints. The lambdas refer to
  // `e`, which outlives them because the table is local to this call.
  const std::map<std::string, std::function<Canvas()>> painters = {
      {"logo", [&] { return PaintLogo(e.width, e.height, e.text); }},
      {"spheres", [&] { return PaintSpheres(e.width, e.height); }},
      {"mandelbrot", [&] { return PaintMandelbrot(e.width, e.height); }},
      {"valley", [&] { return PaintValley(e.width, e.height); }},
      {"closing", [&] { return PaintClosing(e.width, e.height, e.text); }},
      {"glow", [&] { return PaintGlow(e.width); }},
      {"darkdisc", [&] { return PaintDarkDisc(e.width); }},
      {"facets", [&] { return PaintFacets(e.width); }},
      {"marble", [&] { return PaintMarble(e.width); }},
      {"truchet", [&] { return PaintTruchet(e.width); }},
      {"stainedglass", [&] { return PaintStainedGlass(e.width); }},
      {"ripples", [&] { return PaintRipples(e.width); }},
      {"weave", [&] { return PaintWeave(e.width); }},
  };
  auto found = painters.find(e.painter);
  if (found == painters.end()) {
    *reason = "unknown painter '" + e.painter + "'";
    return false;
  }
  *canvas = found->second();
  // Several painters are given the width alone, so the height in the list may disagree with what
  // they return. Encoding and writing rely on the two sizes being equal, hence the refusal here.
  if (canvas->width != e.width || canvas->height != e.height) {
    *reason = "the painter '" + e.painter + "' paints " + std::to_string(canvas->width) + " x " +
              std::to_string(canvas->height) + ", not " + std::to_string(e.width) + " x " + std::to_string(e.height);
    return false;
  }
  return true;
}

// What the show displays: the stored samples through the 0.5 texture gamma.
Canvas Shown(const Entry& e, PngKind kind, const std::vector<std::uint8_t>& samples,
             const std::vector<Colour>& palette) {
  // Decodes the encoded samples instead of reusing the painted canvas, so previews and the sheet
  // include the effects of rounding, dither and palette choice. `samples` must hold the entry's
  // full width times height in the given kind.
  Canvas shown(e.width, e.height);
  for (int i = 0; i < e.width * e.height; ++i) {
    Colour c;
    switch (kind) {
      case PngKind::Gray:
        c.r = c.g = c.b = ShownFromStored(samples[i]);
        break;
      case PngKind::RGB:
      case PngKind::RGBA: {
        const int n = kind == PngKind::RGB ? 3 : 4;
        // Colour goes through the gamma but alpha is read linearly: a stored alpha of 128 becomes
        // 128 / 255, about 0.5.
        c = Rgb(ShownFromStored(samples[i * n]), ShownFromStored(samples[i * n + 1]),
                ShownFromStored(samples[i * n + 2]), n == 4 ? samples[i * n + 3] / 255.0f : 1.0f);
        break;
      }
      case PngKind::Palette: {
        // Palette colours are still in display space here. Passing the entry through Encode as a 1
        // x 1 picture turns it into stored bytes, which can then be decoded like the other kinds.
        Canvas entry(1, 1, palette[samples[i]]);
        const std::vector<std::uint8_t> stored = Encode(entry, PngKind::RGB);
        c = Rgb(ShownFromStored(stored[0]), ShownFromStored(stored[1]), ShownFromStored(stored[2]));
        break;
      }
    }
    shown.pixels[i] = c;
  }
  return shown;
}

// Scales a picture to fit the box at its own proportions and centres it, blending by alpha over
// what the sheet already holds. The box must lie inside the sheet, as at() does no range check.
void PlaceOnSheet(Canvas* sheet, const Canvas& picture, bool tile, int left, int top, int boxW,
                  int boxH) {
  const float copies = tile ? 2.0f : 1.0f;
  const float aspect = copies * picture.width / (copies * picture.height);
  // Tries the full box width first and falls back to the full height. In a 300 x 225 box, a 512 x
  // 128 picture becomes 300 x 75, while a square one would need 300 rows and so becomes 225 x 225,
  // 37 pixels in from the left.
  int w = boxW, h = int(boxW / aspect);
  if (h > boxH) {
    h = boxH;
    w = int(boxH * aspect);
  }
  const int x0 = left + (boxW - w) / 2, y0 = top + (boxH - h) / 2;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // Maps the centre of an output pixel to source pixels. For a tile the range is twice the
      // picture's size, and wrapping in Sample repeats it, so a seam would show in the middle.
      const float u = (x + 0.5f) / w * picture.width * copies;
      const float v = (y + 0.5f) / h * picture.height * copies;
      const Colour c = picture.Sample(u, v, tile);
      Colour& d = sheet->at(x0 + x, y0 + y);
      // Alpha serves as the blend weight alone; the colour passed in is made opaque.
      d = Mix(d, Rgb(c.r, c.g, c.b), c.a);
    }
}

// Pictures meant to be looked at directly, not through the loader, store
// their display values (alpha over the sky blue).
bool WriteShown(const std::string& path, const Canvas& canvas) {
  std::vector<std::uint8_t> bytes;
  for (const Colour& c : canvas.pixels) {
    const Colour over = Mix(Show::Sky, c, c.a);
    // Clamping comes first because a float outside the byte's range has no defined conversion.
    // Adding 0.5 rounds to nearest: 0.5 gives 127.5, then 128.
    bytes.push_back(std::uint8_t(Clamp01(over.r) * 255.0f + 0.5f));
    bytes.push_back(std::uint8_t(Clamp01(over.g) * 255.0f + 0.5f));
    bytes.push_back(std::uint8_t(Clamp01(over.b) * 255.0f + 0.5f));
  }
  return WritePngFile(path, canvas.width, canvas.height, PngKind::RGB, bytes);
}

// Why a PNG write failed: the system's reason, or libpng's refusal.
std::string WriteFailure() { return errno != 0 ? std::strerror(errno) : "libpng could not encode it"; }

// Writes the whole buffer to a file, reporting a failure itself, so callers just pass the result
// on.
bool WriteBytes(const std::string& path, const Bytes& bytes) {
  errno = 0;
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) {
    Fail(path, std::strerror(errno));
    return false;
  }
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  // Saved now because fclose may change errno before the message is made.
  const int writeError = errno;
  // fclose stands first so that the file is closed even after a short write. Its result matters
  // too: buffered bytes may reach the disk, and fail to, just at this point.
  if (std::fclose(file) != 0 || !written) {
    Fail(path, std::strerror(written ? errno : writeError));
    return false;
  }
  return true;
}

// The icon has what Windows asks for at each place it shows one: 16 and 32
// pixels in 256 colours, which every display shows, and 48 and 256 pixels
// in full colour for Explorer's larger views.
bool WriteWindowsArt(const std::vector<Entry>& entries, const std::string& assets, const std::string& dir) {
  auto logo = std::find_if(entries.begin(), entries.end(), [](const Entry& e) { return e.file == "vtl_logo.png"; });
  // The painter is checked as well as the name, because the entry's text is used as the logo's
  // title.
  if (logo == entries.end() || logo->painter != "logo") {
    Fail(assets, "no vtl_logo.png painted by 'logo': the icon is cut from the title picture");
    return false;
  }
  // The order of the sizes fixes the indices used below: 0 and 1 are the 256-colour pictures, 2 is
  // the 48-pixel one and 3 the 256-pixel one.
  const std::vector<std::vector<Rgb8>> pictures = PaintIconPictures(logo->text, {16, 32, 48, 256});
  std::vector<IconImage> images;
  for (int n : {0, 1}) {
    const IndexedPicture reduced = MedianCut(pictures[n], 256);
    images.push_back(IconDib8(n == 0 ? 16 : 32, reduced.palette, reduced.indices));
  }
  images.push_back(IconDib32(48, pictures[2]));
  images.push_back(IconPng(256, pictures[3]));
  // Empty data is how a failed PNG encoding shows. The test runs before the first WriteBytes, so
  // no icon is written with a missing picture.
  if (images.back().data.empty()) {
    Fail(dir + "/grelbit.ico", "libpng could not encode the 256-pixel picture");
    return false;
  }
  // Both banners share this palette. The chain below stops at the first file that fails, leaving
  // those already written in place.
  const std::vector<Rgb8> palette = BannerPalette();
  return WriteBytes(dir + "/grelbit.ico", EncodeIco(images)) &&
         WriteBytes(dir + "/banner_critical.bmp",
                    EncodeBmp8(BannerWidth, BannerHeight, palette, PaintBanner(BannerKind::Critical))) &&
         WriteBytes(dir + "/banner_warning.bmp",
                    EncodeBmp8(BannerWidth, BannerHeight, palette, PaintBanner(BannerKind::Warning)));
}

// The desktop icons: one full-colour PNG per size a Linux icon theme keeps.
bool WriteDesktopIcons(const std::vector<Entry>& entries, const std::string& assets, const std::string& dir) {
  auto logo = std::find_if(entries.begin(), entries.end(), [](const Entry& e) { return e.file == "vtl_logo.png"; });
  if (logo == entries.end() || logo->painter != "logo") {
    Fail(assets, "no vtl_logo.png painted by 'logo': the icon is cut from the title picture");
    return false;
  }
  // `pictures` is matched to this list by index, so a size added here gets its picture and folder
  // with no other change.
  const std::vector<int> sides = {16, 24, 32, 48, 64, 128, 256};
  const std::vector<std::vector<Rgb8>> pictures = PaintIconPictures(logo->text, sides);
  for (std::size_t n = 0; n < sides.size(); ++n) {
    const std::string side = std::to_string(sides[n]);
    const std::string folder = dir + "/" + side + "x" + side + "/apps";
    // Each size has its own folder, so folders are made in the loop, and `dir` itself comes into
    // being as a parent of the first.
    if (!MakeFolders(folder)) return false;
    std::vector<std::uint8_t> samples;
    samples.reserve(pictures[n].size() * 3);
    for (const Rgb8& pixel : pictures[n]) samples.insert(samples.end(), {pixel.r, pixel.g, pixel.b});
    // Cleared so that WriteFailure does not blame an older, unrelated error; a value still at zero
    // after a failure is put down to libpng.
    errno = 0;
    if (!WritePngFile(folder + "/grelbit.png", sides[n], sides[n], PngKind::RGB, samples)) {
      Fail(folder + "/grelbit.png", WriteFailure());
      return false;
    }
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  // An empty string means the option was not given, and the mode checks below depend on that.
  std::string assets, out, sheetPath, previewDir, windowsArt, icons;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if (arg == "--version") {
      std::printf("texturegen (Grelbit) %s\n", GRELBIT_VERSION);
      return 0;
    }
    // Picks the variable that receives the option's value. If an option is repeated, the last
    // value wins.
    std::string* value = arg == "--assets" ? &assets : arg == "--out" ? &out : arg == "--sheet" ? &sheetPath
                       : arg == "--preview" ? &previewDir : arg == "--windows-art" ? &windowsArt
                       : arg == "--icons" ? &icons : nullptr;
    if (value == nullptr) return BadUsage("unknown argument " + arg);
    if (i + 1 >= argc) return BadUsage(arg + " needs a value");
    *value = argv[++i];
  }
  // The icon mode is handled before the Windows mode, so its conflict check has to name
  // --windows-art, while the later check need not name --icons.
  if (!icons.empty()) {
    if (assets.empty()) return BadUsage("--icons needs --assets: the icon's title comes from it");
    if (!out.empty() || !sheetPath.empty() || !previewDir.empty() || !windowsArt.empty())
      return BadUsage("--icons goes without --out, --sheet, --preview and --windows-art");
    std::vector<Entry> entries;
    return ReadAssets(assets, &entries) && WriteDesktopIcons(entries, assets, icons) ? 0 : 1;
  }
  if (!windowsArt.empty()) {
    if (assets.empty()) return BadUsage("--windows-art needs --assets: the icon's title comes from it");
    if (!out.empty() || !sheetPath.empty() || !previewDir.empty())
      return BadUsage("--windows-art goes without --out, --sheet and --preview");
    std::vector<Entry> entries;
    // The order matters: a faulty list ends the run before the folder is made.
    const bool written = ReadAssets(assets, &entries) && MakeFolders(windowsArt) &&
                         WriteWindowsArt(entries, assets, windowsArt);
    return written ? 0 : 1;
  }
  if (assets.empty() || out.empty()) return BadUsage("--assets and --out are both needed");
  std::vector<Entry> entries;
  if (!ReadAssets(assets, &entries)) return 1;
  if (!MakeFolders(out) || (!previewDir.empty() && !MakeFolders(previewDir))) return 1;
  const int columns = 4, cellW = 320, cellH = 280, boxW = 300, boxH = 225;
  // Rounds up to whole rows: 5 entries give (5 + 3) / 4 = 2 rows.
  const int rows = int(entries.size() + columns - 1) / columns;
  // The extra 20 pixels are a 10-pixel margin on each side, making the sheet 4 * 320 + 20 = 1300
  // wide.
  Canvas sheet(columns * cellW + 20, rows * cellH + 20, Show::Sky);
  for (std::size_t n = 0; n < entries.size(); ++n) {
    const Entry& e = entries[n];
    PngKind kind;
    KindOf(e.kind, &kind);  // checked while reading
    Canvas canvas;
    std::string reason;
    if (!PaintEntry(e, &canvas, &reason)) {
      Fail(assets + ":" + std::to_string(e.line), reason);
      return 1;
    }
    // A palette entry uses the truchet colours whichever painter made it; Encode picks the nearest
    // one for each pixel. The same list must go to Encode, WritePngFile and Shown, or the indices
    // would point at other colours.
    const std::vector<Colour> palette =
        kind == PngKind::Palette ? TruchetPalette() : std::vector<Colour>{};
    const std::vector<std::uint8_t> samples = Encode(canvas, kind, palette);
    const std::string path = out + "/" + e.file;
    errno = 0;
    if (!WritePngFile(path, e.width, e.height, kind, samples, palette)) {
      Fail(path, WriteFailure());
      return 1;
    }
    const std::string preview = previewDir + "/" + e.file;
    errno = 0;
    if (!previewDir.empty() && !WriteShown(preview, Shown(e, kind, samples, palette))) {
      Fail(preview, WriteFailure());
      return 1;
    }
    if (!sheetPath.empty()) {
      // Entry 5 falls in column 1, row 1: left is 10 + 320 + 10 = 340 and top is 10 + 280 + 8 =
      // 298.
      const int left = 10 + int(n % columns) * cellW + (cellW - boxW) / 2;
      const int top = 10 + int(n / columns) * cellH + 8;
      // These pictures are shown 2 x 2 on the sheet so that their seams can be judged. A new
      // tiling painter has to be added here as well as to the table in PaintEntry.
      const bool tile = e.painter == "facets" || e.painter == "marble" || e.painter == "truchet" ||
                        e.painter == "stainedglass" || e.painter == "ripples" || e.painter == "weave";
      PlaceOnSheet(&sheet, Shown(e, kind, samples, palette), tile, left, top, boxW, boxH);
      std::string label;
      // The glyph table has capitals only, so lower-case letters would come out as gaps.
      for (char c : e.file) label += char(c >= 'a' && c <= 'z' ? c - 32 : c);
      // The cap height and spacing must match what DrawLabel uses (16 and the layout's default
      // 0.55), or the label would be off centre.
      const float labelWidth = TextWidth(label, TextLayout{0, 0, 16, 0.55f, 0});
      DrawLabel(&sheet, label, left + (boxW - labelWidth) / 2, top + boxH + 14, 16, Show::Navy, 1.3f);
    }
  }
  // The sheet is written last, so an entry that fails earlier leaves no sheet, though the textures
  // finished before it remain.
  if (!sheetPath.empty()) {
    errno = 0;
    if (!WriteShown(sheetPath, sheet)) {
      Fail(sheetPath, WriteFailure());
      return 1;
    }
  }
  return 0;
}
