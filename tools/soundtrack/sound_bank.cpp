/*
 * Maps a sound's name to its maker through one constant table, from which the name list, the
 * pitched test and instrument creation all draw, so they cannot disagree. A lookup scans the table
 * for an exact match, case included. An unknown name counts as not pitched.
 */
#include "sound_bank.h"

namespace soundtrack {
namespace {

struct Entry {
  const char *name;
  bool tonal;
  XmInstrument (*make)();
};

// The table stores makers that take no argument, so these wrappers fix the flag of MakeHat.
XmInstrument MakeClosedHat() { return MakeHat(false); }
XmInstrument MakeOpenHat() { return MakeHat(true); }

const Entry kEntries[] = {
    {"kick", false, MakeKick},   {"snare", false, MakeSnare}, {"hat", false, MakeClosedHat},
    {"openhat", false, MakeOpenHat}, {"crash", false, MakeCrash}, {"riser", false, MakeRiser},
    {"bass", true, MakeBass},    {"pad", true, MakePad},      {"lead", true, MakeLead},
    {"pluck", true, MakePluck},  {"hit", true, MakeHit},
};

const Entry *Find(const std::string &sound) {
  for (const Entry &e : kEntries)
    if (sound == e.name) return &e;
  return nullptr;
}

}  // namespace

const std::vector<std::string> &SoundNames() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> v;
    for (const Entry &e : kEntries) v.push_back(e.name);
    return v;
  }();
  return names;
}

bool IsTonalSound(const std::string &sound) {
  const Entry *e = Find(sound);
  return e && e->tonal;
}

bool MakeSound(const std::string &sound, XmInstrument &out) {
  const Entry *e = Find(sound);
  if (!e) return false;
  out = e->make();
  return true;
}

}  // namespace soundtrack
