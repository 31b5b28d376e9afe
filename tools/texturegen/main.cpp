// texturegen: paints the show's textures from the asset list and writes them
// as PNG files, byte for byte the same on every run, plus a contact sheet of
// all of them as the show displays them (texture gamma 0.5, alpha over the
// sky-blue background, tiles repeated 2 x 2).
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

namespace {

struct Entry {
  std::string file, painter, kind, text;
  int width = 0, height = 0;
};

void PrintHelp() {
  std::printf(
      "usage: texturegen --assets <list> --out <dir> [--sheet <png>] [--preview <dir>]\n"
      "Paints every texture named in the asset list into <dir> and, with --sheet,\n"
      "a contact sheet of them as the show displays them; with --preview, each one\n"
      "full size as displayed.\n"
      "Asset list lines: <file> <painter> <width> <height> <gray|rgb|rgba|palette> [text]\n"
      "Painters: logo spheres mandelbrot valley closing glow darkdisc facets marble\n"
      "          truchet stainedglass ripples weave\n");
}

bool ReadAssets(const std::string& path, std::vector<Entry>* entries) {
  std::ifstream in(path);
  if (!in) return false;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    Entry e;
    if (!(fields >> e.file >> e.painter >> e.width >> e.height >> e.kind)) return false;
    std::getline(fields >> std::ws, e.text);
    if (e.width < 1 || e.height < 1 || e.width > 4096 || e.height > 4096) return false;
    entries->push_back(e);
  }
  return !entries->empty();
}

bool PaintEntry(const Entry& e, Canvas* canvas) {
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
  if (found == painters.end()) return false;
  *canvas = found->second();
  return canvas->width == e.width && canvas->height == e.height;
}

bool KindOf(const std::string& name, PngKind* kind) {
  if (name == "gray") *kind = PngKind::Gray;
  else if (name == "rgb") *kind = PngKind::RGB;
  else if (name == "rgba") *kind = PngKind::RGBA;
  else if (name == "palette") *kind = PngKind::Palette;
  else return false;
  return true;
}

// What the show displays: the stored samples through the 0.5 texture gamma.
Canvas Shown(const Entry& e, PngKind kind, const std::vector<std::uint8_t>& samples,
             const std::vector<Colour>& palette) {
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
        c = Rgb(ShownFromStored(samples[i * n]), ShownFromStored(samples[i * n + 1]),
                ShownFromStored(samples[i * n + 2]), n == 4 ? samples[i * n + 3] / 255.0f : 1.0f);
        break;
      }
      case PngKind::Palette: {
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

void PlaceOnSheet(Canvas* sheet, const Canvas& picture, bool tile, int left, int top, int boxW,
                  int boxH) {
  const float copies = tile ? 2.0f : 1.0f;
  const float aspect = copies * picture.width / (copies * picture.height);
  int w = boxW, h = int(boxW / aspect);
  if (h > boxH) {
    h = boxH;
    w = int(boxH * aspect);
  }
  const int x0 = left + (boxW - w) / 2, y0 = top + (boxH - h) / 2;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const float u = (x + 0.5f) / w * picture.width * copies;
      const float v = (y + 0.5f) / h * picture.height * copies;
      const Colour c = picture.Sample(u, v, tile);
      Colour& d = sheet->at(x0 + x, y0 + y);
      d = Mix(d, Rgb(c.r, c.g, c.b), c.a);
    }
}

// Pictures meant to be looked at directly, not through the loader, store
// their display values (alpha over the sky blue).
bool WriteShown(const std::string& path, const Canvas& canvas) {
  std::vector<std::uint8_t> bytes;
  for (const Colour& c : canvas.pixels) {
    const Colour over = Mix(Show::Sky, c, c.a);
    bytes.push_back(std::uint8_t(Clamp01(over.r) * 255.0f + 0.5f));
    bytes.push_back(std::uint8_t(Clamp01(over.g) * 255.0f + 0.5f));
    bytes.push_back(std::uint8_t(Clamp01(over.b) * 255.0f + 0.5f));
  }
  return WritePngFile(path, canvas.width, canvas.height, PngKind::RGB, bytes);
}

}  // namespace

int main(int argc, char** argv) {
  std::string assets, out, sheetPath, previewDir;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      PrintHelp();
      return 0;
    }
    if (i + 1 >= argc) {
      PrintHelp();
      return 2;
    }
    if (arg == "--assets") assets = argv[++i];
    else if (arg == "--out") out = argv[++i];
    else if (arg == "--sheet") sheetPath = argv[++i];
    else if (arg == "--preview") previewDir = argv[++i];
    else {
      std::fprintf(stderr, "texturegen: unknown argument '%s'\n", arg.c_str());
      return 2;
    }
  }
  if (assets.empty() || out.empty()) {
    PrintHelp();
    return 2;
  }
  std::vector<Entry> entries;
  if (!ReadAssets(assets, &entries)) {
    std::fprintf(stderr, "texturegen: cannot read the asset list '%s'\n", assets.c_str());
    return 1;
  }
  const int columns = 4, cellW = 320, cellH = 280, boxW = 300, boxH = 225;
  const int rows = int(entries.size() + columns - 1) / columns;
  Canvas sheet(columns * cellW + 20, rows * cellH + 20, Show::Sky);
  for (std::size_t n = 0; n < entries.size(); ++n) {
    const Entry& e = entries[n];
    PngKind kind;
    Canvas canvas;
    if (!KindOf(e.kind, &kind) || !PaintEntry(e, &canvas)) {
      std::fprintf(stderr, "texturegen: bad entry for '%s'\n", e.file.c_str());
      return 1;
    }
    const std::vector<Colour> palette =
        kind == PngKind::Palette ? TruchetPalette() : std::vector<Colour>{};
    const std::vector<std::uint8_t> samples = Encode(canvas, kind, palette);
    const std::string path = out + "/" + e.file;
    if (!WritePngFile(path, e.width, e.height, kind, samples, palette)) {
      std::fprintf(stderr, "texturegen: cannot write '%s'\n", path.c_str());
      return 1;
    }
    if (!previewDir.empty() && !WriteShown(previewDir + "/" + e.file, Shown(e, kind, samples, palette))) {
      std::fprintf(stderr, "texturegen: cannot write a preview of '%s'\n", e.file.c_str());
      return 1;
    }
    if (!sheetPath.empty()) {
      const int left = 10 + int(n % columns) * cellW + (cellW - boxW) / 2;
      const int top = 10 + int(n / columns) * cellH + 8;
      const bool tile = e.painter == "facets" || e.painter == "marble" || e.painter == "truchet" ||
                        e.painter == "stainedglass" || e.painter == "ripples" || e.painter == "weave";
      PlaceOnSheet(&sheet, Shown(e, kind, samples, palette), tile, left, top, boxW, boxH);
      std::string label;
      for (char c : e.file) label += char(c >= 'a' && c <= 'z' ? c - 32 : c);
      const float labelWidth = TextWidth(label, TextLayout{0, 0, 16, 0.55f, 0});
      DrawLabel(&sheet, label, left + (boxW - labelWidth) / 2, top + boxH + 14, 16, Show::Navy, 1.3f);
    }
  }
  if (!sheetPath.empty()) {
    if (!WriteShown(sheetPath, sheet)) {
      std::fprintf(stderr, "texturegen: cannot write '%s'\n", sheetPath.c_str());
      return 1;
    }
  }
  return 0;
}
