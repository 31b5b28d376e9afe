#include "app/capture_progress.h"

#include <cmath>

int SongPercent(double showSeconds, double songSeconds) {
  if (!(songSeconds > 0.0)) return -1;
  const double percent = 100.0 * showSeconds / songSeconds;
  if (!(percent > 0.0)) return 0;
  return static_cast<int>(std::floor(percent + 1e-6));
}

bool CaptureProgress::ShowNow(double wallSeconds, int percent, bool last) {
  if (terminal_) {
    if (!last && shown_ && wallSeconds - lastShownSeconds_ < kRewriteSeconds) return false;
    shown_ = true;
    lastShownSeconds_ = wallSeconds;
    return true;
  }
  if (last || percent < 0) return false;
  const int tenth = percent / 10;
  if (tenth <= lastTenth_) return false;
  // A capture begun part-way (-start) or a slow first frame may pass several
  // tenths at once: one line for all of them.
  lastTenth_ = tenth;
  return true;
}
