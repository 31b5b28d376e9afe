#pragma once
// When a capture says how far it has come. A capture of the whole show runs
// for minutes, so it reports its progress on stderr, in one of two ways:
//   - in a terminal, one line rewritten in place, at most every half second
//     of wall time, and once more at the end;
//   - into a log or a pipe, where every version of a rewritten line would
//     stay, one line each time the show passes a tenth of the song (10%,
//     20%, ...), and none at the end: the capture's summary line follows.
// A song of unknown length gives no tenths, so a log then gets only the
// summary.

// How far `showSeconds` is into a song of `songSeconds`, in whole percent
// rounded down (a hair of rounding error is forgiven, so that 3 frames of a
// 3-second song at 10 fps count as 10%); -1 when the length is not known
// (songSeconds <= 0).
int SongPercent(double showSeconds, double songSeconds);

class CaptureProgress {
 public:
  explicit CaptureProgress(bool terminal) : terminal_(terminal) {}

  // Whether the line is rewritten in place (a terminal) or written anew.
  bool RewritesLine() const { return terminal_; }

  // Whether to show the progress line now: after a frame drawn at
  // `wallSeconds` (any steady clock), `percent` into the song (SongPercent),
  // or at the end of the capture when `last`.
  bool ShowNow(double wallSeconds, int percent, bool last);

 private:
  static constexpr double kRewriteSeconds = 0.5;

  bool terminal_;
  bool shown_ = false;
  double lastShownSeconds_ = 0.0;
  int lastTenth_ = 0;  // tenths of the song already reported in a log
};
