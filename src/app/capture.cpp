#include "app/capture.h"

#include <libopenmpt/libopenmpt.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <deque>
#include <future>
#include <cstring>
#include <cstdio>
#include <memory>
#include <optional>
#include <vector>

#include "app/capture_jobs.h"
#include "app/capture_output.h"
#include "app/capture_pipeline.h"
#include "app/capture_progress.h"
#include "app/capture_song.h"
#include "engine/music_player.h"
#include "engine/packed_module.h"
#include "engine/show_start.h"
#include "platform/audio_library.h"
#include "platform/audio_offline.h"
#include "platform/gl_api.h"
#include "platform/host.h"
#include "platform/stderr_lines.h"
#include "platform/system.h"
#include "vfs/xfile.h"

namespace {

constexpr GLenum ReadFormatBgra = 0x80E1;  // GL_BGRA (GL 1.2, and EXT_bgra before it)

std::string Clock(double seconds) {
  if (seconds < 0.0) seconds = 0.0;
  char text[32];
  int whole = static_cast<int>(seconds + 0.5);
  std::snprintf(text, sizeof text, "%d:%02d", whole / 60, whole % 60);
  return text;
}

class CaptureSession : public FrameObserver {
 public:
  CaptureSession(const CaptureSettings& settings, const PictureSettings& picture)
      : settings_(settings), width_(picture.width), height_(picture.height) {
    pending_ = settings.frames;
    if (settings.hasEnd) end_ = StartPoint{settings.end.byPosition, settings.end.seconds, settings.end.position};
    requestedFrames_ = !pending_.empty();
  }

  // Chooses and opens the output; false with a reason.
  bool Open(std::string* error) {
    rate_ = AudioOutputRate();
    if (!pending_.empty()) {
      folder_ = FramesFolder(settings_.file);
      if (!CheckFramesInSong(settings_.frames, settings_.hasStart ? &settings_.start : nullptr, settings_.fpsNumerator,
                             settings_.fpsDenominator, error)) {
        return false;
      }
      if (host::KindOfPath(folder_) == host::PathKind::Other) {  // NUL on Windows, /dev/null
        *error = "cannot write frames into '" + host::DisplayPath(folder_) + "': it is a device, pipe or socket, not a folder";
        return false;
      }
      if (!host::IsDirectory(folder_) && !host::MakeDirectory(folder_)) {
        *error = "cannot make the folder '" + host::DisplayPath(folder_) + "': " + std::strerror(errno);
        return false;
      }
      pixels_.resize(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_) * 3);
      return true;
    }
    const std::string& file = settings_.file;
    bool folder = host::IsDirectory(file) || (!file.empty() && host::IsSeparator(file.back()));
    std::string ffmpeg = folder ? "" : host::FindExecutable("ffmpeg");
    if (settings_.part && !folder && !ffmpeg.empty()) {
      sink_ = MakePartSink(ffmpeg, file, width_, height_, settings_.fpsNumerator, settings_.fpsDenominator, rate_);
    } else if (folder) {
      sink_ = MakePngWavSink(host::IsSeparator(file.back()) && file.size() > 1 ? file.substr(0, file.size() - 1) : file, rate_);
    } else if (ffmpeg.empty()) {
      std::string fallback = FramesFolder(file);
      WriteStderrLine("capture: ffmpeg not found on PATH; writing PNG frames and a WAV into %s",
                      host::DisplayPath(fallback + "/").c_str());
      sink_ = MakePngWavSink(fallback, rate_);
    } else {
      sink_ = MakeFfmpegSink(ffmpeg, file, width_, height_, settings_.fpsNumerator, settings_.fpsDenominator, rate_);
    }
    if (!sink_->Open(error)) return false;
    // Says that the capture has begun, and where it goes (a part of -jobs
    // leaves that to the process that runs the parts).
    if (!settings_.part) {
      WriteStderrLine("capture: %dx%d at %u/%u frames per second into %s", width_, height_, settings_.fpsNumerator,
                      settings_.fpsDenominator, sink_->Where().c_str());
    }
    pipeline_ = std::make_unique<CapturePipeline>(sink_.get(), width_, height_,
                                                  [] { return sys::InterruptSignal() != 0 || sys::EndRequested(); });
    return true;
  }

  void FrameStarting() override { frameStart_ = WallSeconds(); }

  // Single frames (-frames) draw only the frames they write; the frames
  // between are run behind the empty scissor box. The frame that reaches
  // -end is the first one not captured, and is not drawn either.
  bool Shows(MusicPosition position) override {
    const double seconds = FrameSeconds(frame_, settings_.fpsNumerator, settings_.fpsDenominator);
    endReached_ = end_.has_value() && PointReached(*end_, position, seconds);
    shown_ = !endReached_ && (pending_.empty() || FirstReached(position, seconds) != pending_.end());
    return shown_;
  }

  void FrameDrawn(float time, MusicPosition position) override {
    position_ = position;
    frameDrawn_ = true;
    musicOver_ = engine_ != nullptr && BASS_ChannelIsActive(engine_->music->Handle()) == 0;
    if (musicOver_) reachedEnd_ = true;
    double drawn = WallSeconds();
    if (!shown_) {
      skippedSeconds_ += drawn - frameStart_;
      return;
    }
    renderSeconds_ += drawn - frameStart_;
    stats_.Add(drawn - frameStart_, position);
    if (!surfaceChecked_) CheckSurface();
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    if (pipeline_ == nullptr) {
      glReadPixels(0, 0, width_, height_, GL_RGB, GL_UNSIGNED_BYTE, pixels_.data());
    } else if (std::uint8_t* buffer = pipeline_->FreeBuffer()) {
      // The surface's own layout: the driver copies rows instead of
      // converting pixels; the writer thread makes RGB of them.
      drawn = WallSeconds();  // waiting for a buffer is counted apart
      glReadPixels(0, 0, width_, height_, ReadFormatBgra, GL_UNSIGNED_BYTE, buffer);
    }
    readBackSeconds_ += WallSeconds() - drawn;
  }

  // Where the capture ends, in seconds of the show: the song's end, or -end,
  // or the last requested single frame (0 when it cannot be told).
  void SetTarget() {
    std::vector<StartPoint> points;
    if (end_.has_value()) points.push_back(*end_);
    for (const FrameRequest& request : pending_) {
      points.push_back(StartPoint{request.byPosition, request.byPosition ? -1.0 : request.seconds, request.position});
    }
    std::vector<StartPoint*> pointers;
    for (StartPoint& point : points) pointers.push_back(&point);
    songSeconds_ = ProbeSongSeconds(pointers);
    targetSeconds_ = songSeconds_;
    if (end_.has_value() && points[0].seconds > 0.0 && (targetSeconds_ <= 0.0 || points[0].seconds < targetSeconds_)) {
      targetSeconds_ = points[0].seconds;
    }
    if (!pending_.empty()) {
      double latest = 0.0;
      for (std::size_t i = end_.has_value() ? 1 : 0; i < points.size(); ++i) {
        if (points[i].seconds < 0.0) {
          latest = 0.0;  // a position whose time is not known
          break;
        }
        latest = std::max(latest, points[i].seconds);
      }
      if (latest > 0.0 && (targetSeconds_ <= 0.0 || latest < targetSeconds_)) targetSeconds_ = latest;
    }
  }

  // Whether the run came to its own end: the music ran out, or every
  // requested single frame was written. Anything else that ended it (Escape,
  // the window's close, a signal) cut it short.
  bool ReachedEnd() const { return reachedEnd_ || (requestedFrames_ && pending_.empty()); }

  void SetEngine(const Engine* engine) { engine_ = engine; }

  // A run that starts part-way (-start) numbers, times and renders the sound
  // of its frames from its first frame on, as a run from the beginning does
  // there. False when a requested single frame lies before that frame: it
  // is never drawn.
  bool BeginAt(const CatchUp& start, std::string* error) {
    firstFrame_ = frame_ = start.frame;
    // The rate and the time left are counted from here: the replay up to
    // -start (and the start-up) is no part of the capture's own pace.
    began_ = WallSeconds();
    const double firstSeconds = FrameSeconds(start.frame, settings_.fpsNumerator, settings_.fpsDenominator);
    if (end_.has_value() && PointReached(*end_, start.position, firstSeconds)) {
      *error = "-end " + DescribePoint(*end_) + " is not after the first frame (frame " +
               std::to_string(start.frame) + "): there is nothing to capture";
      return false;
    }
    if (start.frame == 0) return true;
    const double lastSeconds = static_cast<double>(start.frame - 1) * settings_.fpsDenominator / settings_.fpsNumerator;
    for (const FrameRequest& request : pending_) {
      StartPoint point{request.byPosition, request.seconds, request.position};
      if (PointReached(point, start.lastPosition, lastSeconds)) {
        *error = "-frames " + DescribePoint(point) + " lies before the -start point (frame " +
                 std::to_string(start.frame) + "): frames before it are never drawn";
        return false;
      }
    }
    return true;
  }

  // After each idle call: hands a drawn frame and its sound to the output.
  // False (with a reason) when the output failed; `finished` when every
  // requested single frame has been written.
  bool AfterIdle(std::string* error, bool* finished) {
    *finished = false;
    if (!frameDrawn_) return true;
    frameDrawn_ = false;
    if (!surfaceError_.empty()) {
      *error = surfaceError_;
      return false;
    }
    if (endReached_) {
      if (!pending_.empty()) {
        *error = "-end " + DescribePoint(*end_) + " came before every requested frame was reached";
        return false;
      }
      reachedEnd_ = true;
      *finished = true;
      return true;
    }
    // The engine draws one frame past the end before it notices the end; that
    // frame stands after the last sound and is left out (unless it is the
    // only one, as when there is no music at all).
    if (musicOver_ && frame_ > 0) return true;
    double begin = WallSeconds();
    if (pipeline_ == nullptr && !WriteRequestedFrames(error, finished)) return false;
    double written = WallSeconds();
    std::uint32_t count = AudioFramesForVideoFrame(rate_, settings_.fpsNumerator, settings_.fpsDenominator, frame_);
    std::vector<std::int16_t> audio(static_cast<std::size_t>(count) * 2);
    if (count > 0 && !AudioRenderOffline(audio.data(), count)) {
      *error = "the music could not be rendered";
      return false;
    }
    double decoded = WallSeconds();
    if (pipeline_ != nullptr && !pipeline_->Submit(frame_, std::move(audio), error)) return false;
    encodeSeconds_ += written - begin;
    decodeSeconds_ += decoded - written;
    ++frame_;
    Progress(false);
    return true;
  }

  // The virtual counter for the next frame: frame n at n / fps seconds (the
  // counter starts at 1, since a reading of 0 counts as a failed read).
  std::int64_t NextCounter() const {
    return 1 + static_cast<std::int64_t>(frame_) * settings_.fpsDenominator;
  }

  bool Finish(std::string* error) {
    if (!FinishWrites(0, error)) return false;
    Progress(true);
    if (!pending_.empty()) {
      *error = "the show ended before every requested frame was reached";
      return false;
    }
    if (pipeline_ != nullptr) {
      if (!pipeline_->Flush(error)) return false;
      encodeSeconds_ += pipeline_->WriterSeconds();
      waitSeconds_ = pipeline_->WaitSeconds();
      pipeline_.reset();
    }
    if (sink_ != nullptr && !sink_->Finish(error)) return false;
    double total = WallSeconds() - began_;
    double show = static_cast<double>(frame_ - firstFrame_) * settings_.fpsDenominator / settings_.fpsNumerator;
    WriteStderrLine("capture: %llu frames, %.2f s of show in %.2f s (%.2fx real time); render %.2f s, "
                    "read-back %.2f s, sound %.2f s, encode %.2f s beside the drawing (waited for it %.2f s)",
                    static_cast<unsigned long long>(frame_ - firstFrame_), show, total, total > 0 ? show / total : 0.0,
                    renderSeconds_, readBackSeconds_, decodeSeconds_, encodeSeconds_, waitSeconds_);
    if (sink_ != nullptr) WriteStderrLine("capture: written to %s", sink_->Where().c_str());
    return true;
  }

  void Abort() {
    while (!writes_.empty()) {
      writes_.front().done.wait();
      writes_.pop_front();
    }
    EndStderrProgressLine();
    if (sink_ != nullptr) sink_->Interrupt();  // frees a writer blocked on a stalled encoder
    pipeline_.reset();  // the writer stops before its sink is taken down
    if (sink_ != nullptr) sink_->Abort();
  }

  const FrameStats& Stats() const { return stats_; }

 private:
  // The frames are read from the window's drawable, which must have the size
  // asked for: a window system may hand out a smaller one.
  void CheckSurface() {
    surfaceChecked_ = true;
    int width = 0, height = 0;
    if (!sys::GetDrawableSize(sys::MainWindow(), &width, &height) || width != width_ || height != height_) {
      surfaceError_ = "the renderer gave a surface of " + std::to_string(width) + "x" + std::to_string(height) +
                      " pixels instead of " + std::to_string(width_) + "x" + std::to_string(height_);
    }
  }

  // The first requested frame that a frame at `seconds` reading `position`
  // has reached; pending_.end() when none.
  std::vector<FrameRequest>::iterator FirstReached(MusicPosition position, double seconds) {
    for (auto it = pending_.begin(); it != pending_.end(); ++it) {
      if (PointReached(StartPoint{it->byPosition, it->seconds, it->position}, position, seconds)) return it;
    }
    return pending_.end();
  }

  // Writes the frame once for every request it reaches (a list may name the
  // same frame twice, or by its time and by its position).
  bool WriteRequestedFrames(std::string* error, bool* finished) {
    double seconds = FrameSeconds(frame_, settings_.fpsNumerator, settings_.fpsDenominator);
    *finished = pending_.empty();
    if (FirstReached(position_, seconds) == pending_.end()) return true;
    char name[48];
    std::snprintf(name, sizeof name, "/frame_%06llu.png", static_cast<unsigned long long>(frame_));
    // Compressed and written beside the drawing of the frames that follow.
    if (!FinishWrites(kWritesAtOnce - 1, error)) return false;
    auto pixels = std::make_shared<std::vector<std::uint8_t>>(pixels_);
    PngWrite write;
    write.path = folder_ + name;
    char line[96];
    std::snprintf(line, sizeof line, "capture: frame %llu (%.3f s, order %d row %d) written to ",
                  static_cast<unsigned long long>(frame_), seconds, position_ >> 16, position_ & 0xFFFF);
    write.line = line + host::DisplayPath(write.path);
    // Where the program has no threads, the frame is written when its
    // result is taken (FinishWrites), one frame later.
    const std::launch launch = host::HasThreads() ? std::launch::async : std::launch::deferred;
    write.done = std::async(launch, [pixels, path = write.path, width = width_, height = height_] {
      std::string reason;
      if (WritePngFrame(path, pixels->data(), width, height, PngCompression::Compact, &reason)) return std::string();
      return reason.empty() ? std::string("the file could not be written") : reason;
    });
    writes_.push_back(std::move(write));
    // Every request this frame meets goes at once, so that a list that names
    // one frame many times is passed over once a frame, however long it is.
    pending_.erase(std::remove_if(pending_.begin(), pending_.end(),
                                  [&](const FrameRequest& request) {
                                    return PointReached(StartPoint{request.byPosition, request.seconds, request.position},
                                                        position_, seconds);
                                  }),
                   pending_.end());
    *finished = pending_.empty();
    return true;
  }

  // Waits until at most `left` single frames are still being written, the
  // oldest first, and says where each went. False at one that failed.
  bool FinishWrites(std::size_t left, std::string* error) {
    while (writes_.size() > left) {
      PngWrite write = std::move(writes_.front());
      writes_.pop_front();
      const std::string reason = write.done.get();
      if (!reason.empty()) {
        *error = "cannot write '" + host::DisplayPath(write.path) + "': " + reason;
        return false;
      }
      WriteStderrLines(write.line.c_str());
    }
    return true;
  }

  void Progress(bool last) {
    double now = WallSeconds();
    double show = static_cast<double>(frame_) * settings_.fpsDenominator / settings_.fpsNumerator;
    const int songPercent = SongPercent(show, songSeconds_);
    if (settings_.part) {
      // For the process that runs the parts: a line it reads, as often as a
      // terminal's.
      if (last || now - partShown_ >= 0.25) {
        partShown_ = now;
        WriteStderrLine("capture: part frames done %llu", static_cast<unsigned long long>(frame_ - firstFrame_));
      }
      return;
    }
    if (!progress_.ShowNow(now, songPercent, last)) return;
    double elapsed = now - began_;
    double rendered = static_cast<double>(frame_ - firstFrame_) * settings_.fpsDenominator / settings_.fpsNumerator;
    double speed = elapsed > 0 ? rendered / elapsed : 0.0;
    std::string percent = songPercent >= 0 ? std::to_string(songPercent) + "%" : "?%";
    std::string left = (targetSeconds_ > 0 && speed > 0) ? Clock((targetSeconds_ - show) / speed) : "?";
    char line[200];
    std::snprintf(line, sizeof line, "capture: frame %llu, %s of the song, order %d row %d, %.2fx real time, %s left",
                  static_cast<unsigned long long>(frame_), percent.c_str(), position_ >> 16, position_ & 0xFFFF,
                  speed, left.c_str());
    if (!progress_.RewritesLine()) {
      WriteStderrLines(line);
      return;
    }
    RewriteStderrProgressLine(line);
    if (last) EndStderrProgressLine();
  }

  CaptureSettings settings_;
  int width_;
  int height_;
  bool surfaceChecked_ = false;
  std::string surfaceError_;
  std::unique_ptr<CaptureSink> sink_;
  std::unique_ptr<CapturePipeline> pipeline_;  // after sink_: stopped before it
  std::string folder_;
  std::vector<FrameRequest> pending_;
  struct PngWrite {
    std::string path;
    std::string line;  // what to say once it is written
    std::future<std::string> done;  // why it failed, or "" once written
  };
  static constexpr std::size_t kWritesAtOnce = 4;
  std::deque<PngWrite> writes_;  // single frames being written, oldest first
  std::vector<std::uint8_t> pixels_;
  std::uint32_t rate_ = 0;
  std::uint64_t frame_ = 0;
  std::uint64_t firstFrame_ = 0;  // > 0 after -start
  MusicPosition position_ = 0;
  bool frameDrawn_ = false;
  bool musicOver_ = false;
  bool shown_ = true;       // the frame being drawn goes into the picture
  std::optional<StartPoint> end_;  // -end
  bool endReached_ = false;  // the frame being drawn is the first past -end
  // The capture came to its own end: the music ran out, or it stopped at
  // -end (anything else that ends it cuts it short).
  bool reachedEnd_ = false;
  bool requestedFrames_ = false;
  CaptureProgress progress_{host::StderrIsTerminal()};
  const Engine* engine_ = nullptr;
  double frameStart_ = 0.0;
  double began_ = WallSeconds();
  double songSeconds_ = 0.0;
  double targetSeconds_ = 0.0;
  double partShown_ = 0.0;
  double renderSeconds_ = 0.0, readBackSeconds_ = 0.0, decodeSeconds_ = 0.0, encodeSeconds_ = 0.0;
  double waitSeconds_ = 0.0;
  double skippedSeconds_ = 0.0;  // frames run behind the empty scissor box
  FrameStats stats_;
};

}  // namespace

double WallSeconds() {
  using Clock = std::chrono::steady_clock;
  return std::chrono::duration<double>(Clock::now().time_since_epoch()).count();
}

void StatsObserver::FrameStarting() { start_ = WallSeconds(); }

void StatsObserver::FrameDrawn(float, MusicPosition position) { stats.Add(WallSeconds() - start_, position); }

void PrepareCapture(const CaptureSettings& settings) {
  sys::PreferHeadless(true);
  sys::SetDialogsEnabled(false);
  sys::UseVirtualCounter(settings.fpsNumerator);
  sys::SetVirtualCounter(1);
  AudioSelectOutput(AudioOutput::Offline);
  host::SurviveBrokenPipes();
}

int RunCaptureLoop(const CaptureSettings& settings, const PictureSettings& picture, Engine* engine,
                   void (*idle)()) {
  CaptureSession session(settings, picture);
  sys::Message message;
  if (sys::PeekMessageKeep(&message) && message.id == sys::MsgQuit) {
    sys::PeekMessage(&message);
    return static_cast<int>(message.wParam);  // start-up already failed and said why
  }
  std::string error;
  if (!session.Open(&error)) {
    WriteStderrLine("capture failed: %s", error.c_str());
    session.Abort();
    return 1;
  }
  session.SetTarget();
  if (engine != nullptr) engine->observer = &session;
  session.SetEngine(engine);

  int status = 0;
  bool failed = false;
  bool begun = false;
  for (;;) {
    if (sys::PeekMessage(&message)) {
      if (message.id == sys::MsgQuit) {
        status = static_cast<int>(message.wParam);
        break;
      }
      sys::DispatchMessage(message);
      continue;
    }
    sys::SetVirtualCounter(session.NextCounter());
    idle();
    if (!begun && engine != nullptr && engine->state == Running) {
      begun = true;
      if (!session.BeginAt(engine->caughtUp, &error)) {
        failed = true;
        break;
      }
    }
    bool finished = false;
    if (!session.AfterIdle(&error, &finished)) {
      failed = true;
      break;
    }
    if (finished && engine != nullptr) engine->state = Stopping;
  }
  if (engine != nullptr) engine->observer = nullptr;
  if (sys::InterruptSignal() != 0) {
    // The stop sequence ran, but the show did not reach its end (a failure
    // seen on the way out, such as a wait given up, has this as its cause).
    failed = true;
    error = "interrupted before the show ended";
  } else if (!failed && status == 0 && engine != nullptr && (!engine->stopSequenceDone || !session.ReachedEnd())) {
    // Escape, the window's close: the show did not reach its end, so neither
    // does the capture (the stop sequence that Escape runs is no end).
    failed = true;
    error = "interrupted before the show ended";
  }
  if (failed || status != 0) {
    session.Abort();
    if (failed) WriteStderrLine("capture failed: %s", error.c_str());
    return status != 0 ? status : 1;
  }
  if (!session.Finish(&error)) {
    WriteStderrLine("capture failed: %s", error.c_str());
    session.Abort();
    return 1;
  }
  if (settings.stats) WriteStderrLines(session.Stats().Summary().c_str());
  return 0;
}
