#pragma once
// Offline runs of the show: the same engine and timeline, with time and music
// advancing in lockstep instead of in real time. Frame n stands at n / fps
// seconds: the frame timer reads a virtual counter set before each frame,
// and after each frame the audio library renders exactly the samples that
// belong to it (the remainder carried, so sound and picture never drift).
// The music position a frame sees is therefore the one heard at its time.
//
// No dialogs: every report goes to stderr, and a critical one still ends the
// run with status 1, as does any failure to write the output.
#include "app/capture_options.h"
#include "app/frame_stats.h"
#include "app/picture_options.h"
#include "engine/engine.h"

// Before the window exists: virtual counter, offline audio, no dialogs, a
// display-less GL surface where there is no display.
void PrepareCapture(const CaptureSettings& settings);

// Runs the loop of an offline run until the show ends; returns the exit
// status. Frames are `picture`'s size. `idle` gives the show one idle call
// (the shell's AppIdle); `engine` is the stage it drives, watched for its
// frames and its state (null when none was made).
int RunCaptureLoop(const CaptureSettings& settings, const PictureSettings& picture, Engine* engine,
                   void (*idle)());

// Times every frame of a real-time run for -stats.
class StatsObserver : public FrameObserver {
 public:
  void FrameStarting() override;
  void FrameDrawn(float time, MusicPosition position) override;
  FrameStats stats;

 private:
  double start_ = 0.0;
};

// Seconds on a steady clock, for timing the work itself.
double WallSeconds();
