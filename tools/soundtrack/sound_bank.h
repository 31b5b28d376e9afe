#pragma once
// The instrument sounds the score can name, each synthesised by our own code.
//
//   drums   kick, snare, hat, openhat, crash, riser   (play at C-4)
//   tonal   bass, pad, lead, pluck, hit               (in tune: C-4 is ~261 Hz)
//
// Tonal sounds are seamless loops shaped by XM volume envelopes (hit is a
// one-shot power chord on its note); drums are one-shot recordings.
#include <string>
#include <vector>

#include "xm_module.h"

namespace soundtrack {

// Every name MakeSound accepts, in a fixed order.
const std::vector<std::string> &SoundNames();

// Whether a sound is pitched (follows chords and melodies) or a drum.
bool IsTonalSound(const std::string &sound);

// Fills `out` (name, sample, loop, tuning, envelope) for `sound`. Returns
// false, leaving `out` untouched, when the name is not one of SoundNames().
bool MakeSound(const std::string &sound, XmInstrument &out);

// The drum and tonal halves, one file each.
XmInstrument MakeKick();
XmInstrument MakeSnare();
XmInstrument MakeHat(bool open);
XmInstrument MakeCrash();
XmInstrument MakeRiser();
XmInstrument MakeBass();
XmInstrument MakePad();
XmInstrument MakeLead();
XmInstrument MakePluck();
XmInstrument MakeHit();

}  // namespace soundtrack
