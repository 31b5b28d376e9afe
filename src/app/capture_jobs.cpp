/*
 * Captures one video with several processes at once: the stretch of show is cut at frame
 * boundaries, a copy of this program renders each part, and ffmpeg joins the results. JobRunner is
 * the parent's side and runs strictly in order: plan, make the folder, start the parts, watch
 * them, join; a step that fails ends the run. Parent and parts talk through arguments, files in a
 * shared folder and lines on the parts' stderr. PartSink is the side that writes a part, with the
 * picture piped into an encoder and the sound going to a WAV beside it. An interruption reaches
 * the parent's loop only as a number stored by the signal handler.
 */
#include "app/capture_jobs.h"

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <set>
#include <vector>

#include "app/capture_song.h"
#include "app/capture_progress.h"
#include "platform/host.h"
#include "platform/stderr_lines.h"
#include "platform/system.h"
#include "services/ascii_case.h"
#include "vfs/xfile.h"

// The parts run as child processes in a group of their own: POSIX systems
// only. Windows and a web page capture in one process.
#if !defined(_WIN32) && !defined(__EMSCRIPTEN__)
#define GRELBIT_CAPTURE_JOBS 1
#endif

#ifdef GRELBIT_CAPTURE_JOBS
#include <fcntl.h>
#include <sched.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace {

// Keeps the sound out of the encoder, as uncompressed samples in a WAV, so that the parts' sound
// can later be strung together sample by sample and encoded once. Both files count as unfinished
// until Finish sets done_.
class PartSink : public CaptureSink {
 public:
  PartSink(std::string ffmpeg, std::string file, int width, int height, unsigned num, unsigned den,
           std::uint32_t rate)
      : ffmpeg_(std::move(ffmpeg)), file_(std::move(file)), width_(width), height_(height), num_(num), den_(den),
        rate_(rate) {}
  // Dropping a sink that never finished removes its two files; after a successful Finish they
  // stay.
  ~PartSink() override { Abort(); }

  // A failure halfway leaves the WAV open and on disk; Abort, at the latest from the destructor,
  // takes it away.
  bool Open(std::string* error) override {
    if (!wav_.Open(file_ + ".wav", rate_, 2)) {
      *error = "cannot write '" + file_ + ".wav': " + std::strerror(errno);
      return false;
    }
    // The encoder reads headerless RGB from its standard input, so the size and the rate given
    // here are all it knows about the stream. The rate stays a fraction, such as 30000/1001,
    // because a rounded decimal would shift the times of later frames.
    std::vector<std::string> args = {ffmpeg_, "-hide_banner", "-loglevel", "error", "-nostats", "-y",
                                     "-f", "rawvideo", "-pix_fmt", "rgb24",
                                     "-s", std::to_string(width_) + "x" + std::to_string(height_),
                                     "-r", std::to_string(num_) + "/" + std::to_string(den_), "-i", "-"};
    const std::vector<std::string> codec = VideoCodecArguments(file_);
    args.insert(args.end(), codec.begin(), codec.end());
    // Each part starts with a picture of its own, and no picture refers to
    // one across a cut.
    args.insert(args.end(), {"-flags", "+cgop", file_});
    if (!encoder_.Start(args, true)) {
      *error = "cannot start " + ffmpeg_;
      return false;
    }
    return true;
  }

  // The width and height must be the ones given to the constructor: the encoder cuts the raw
  // stream into pictures by that size alone, and a frame of another size would misalign all that
  // follow.
  bool WriteFrame(const std::uint8_t* rgb, int width, int height, std::uint64_t, std::string* error) override {
    // Three bytes a pixel with no padding at the row's end, as rgb24 input is read.
    const std::size_t row = static_cast<std::size_t>(width) * 3;
    frame_.resize(row * static_cast<std::size_t>(height));
    for (int y = 0; y < height; ++y) {
      // Turns the picture over, because the rows arrive bottom row first and the encoder wants the
      // top one first. With a height of 3, output row 0 takes input row 2, row 1 stays, and row 2
      // takes input row 0.
      std::memcpy(&frame_[row * static_cast<std::size_t>(y)], rgb + row * static_cast<std::size_t>(height - 1 - y), row);
    }
    if (!encoder_.Write(frame_.data(), frame_.size())) {
      *error = "the encoder " + ffmpeg_ + " stopped taking frames";
      return false;
    }
    return true;
  }

  bool WriteAudio(const std::int16_t* samples, std::uint32_t frames, std::string* error) override {
    // One audio frame is a left and a right sample, so 735 frames are 1470 values.
    if (!wav_.Write(samples, static_cast<std::size_t>(frames) * 2)) {
      *error = "cannot write '" + file_ + ".wav': " + std::strerror(errno);
      return false;
    }
    return true;
  }

  bool Finish(std::string* error) override {
    // Waiting comes first, since the picture is complete only when the encoder has ended, and its
    // exit status is the only word on whether it succeeded.
    const int status = encoder_.Wait();
    if (status != 0) {
      *error = "the encoder " + ffmpeg_ + " failed (exit status " + std::to_string(status) + ")";
      Abort();
      return false;
    }
    if (!wav_.Close()) {
      *error = "cannot write '" + file_ + ".wav'";
      Abort();
      return false;
    }
    // From here on Abort, and with it the destructor, leaves the files alone.
    done_ = true;
    return true;
  }

  void Abort() override {
    // The encoder must have ended before its file is removed, or it could still be writing to it.
    // After Finish this is a second Wait, and after a failed Open the encoder may never have
    // started, so Wait has to bear both; Close is likewise repeated after a failed Finish.
    encoder_.Wait();
    if (!done_) {
      wav_.Close();
      host::RemoveFile(file_);
      host::RemoveFile(file_ + ".wav");
    }
  }

  std::string Where() const override { return file_ + " (the picture) and " + file_ + ".wav (the sound)"; }

 private:
  std::string ffmpeg_, file_;
  int width_, height_;
  unsigned num_, den_;
  std::uint32_t rate_;
  WavWriter wav_;
  host::ChildProcess encoder_;
  std::vector<std::uint8_t> frame_;
  bool done_ = false;
};

#ifdef GRELBIT_CAPTURE_JOBS

// The dot is included: "a/film.mp4" gives ".mp4". A dot that belongs to a folder does not count,
// so "out.d/film" gives an empty string.
std::string Extension(const std::string& file) {
  const std::size_t slash = file.find_last_of("/\\");
  const std::size_t dot = file.find_last_of('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
  return file.substr(dot);
}

// Minutes and seconds, rounded to the nearest second: 89.6 becomes "1:30". The negated test turns
// NaN as well as negative values into 0:00.
std::string Clock(double seconds) {
  if (!(seconds > 0.0)) seconds = 0.0;
  const int whole = static_cast<int>(seconds + 0.5);
  char text[32];
  std::snprintf(text, sizeof text, "%d:%02d", whole / 60, whole % 60);
  return text;
}

// Appends the samples of the 16-bit WAV `path` (as WavWriter writes it: a
// 44-byte header) to `out`. False when it cannot be read.
bool AppendWav(const std::string& path, WavWriter* out) {
  std::FILE* file = host::OpenFile(path, "rb");
  if (file == nullptr) return false;
  bool ok = std::fseek(file, 44, SEEK_SET) == 0;
  // An even size, so that a full block never splits a 16-bit sample between two reads.
  std::vector<std::uint8_t> bytes(1 << 16);
  std::vector<std::int16_t> samples;
  while (ok) {
    const std::size_t got = std::fread(bytes.data(), 1, bytes.size(), file);
    if (got == 0) break;
    samples.resize(got / 2);
    for (std::size_t i = 0; i < samples.size(); ++i) {
      // WAV samples are little-endian, and putting them together byte by byte works on any host:
      // 34 12 gives 0x1234, and FF FF gives -1 after the cast.
      samples[i] = static_cast<std::int16_t>(bytes[2 * i] | bytes[2 * i + 1] << 8);
    }
    ok = out->Write(samples.data(), samples.size());
  }
  // A read of zero bytes ends the loop at the end of the file and on an error alike; only ferror
  // tells them apart.
  ok = ok && std::ferror(file) == 0;
  std::fclose(file);
  return ok;
}

// The number of the last signal caught, 0 for none. This type may be written from a handler and
// read by the normal flow.
volatile sig_atomic_t g_signal = 0;

// Does nothing but store the number, as little else is allowed in a signal handler. Watch, Join
// and Run act on it later.
void NoteSignal(int signal) { g_signal = signal; }

// A steady clock does not jump when the system time is set, so differences between two readings
// hold; a single value means nothing.
double WallSeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// One part and the process that makes it. Until MakeFolder has run, file is a bare name without
// its folder. An output of -1 means closed, and running stays true until waitpid has collected the
// process.
struct Job {
  pid_t pid = -1;
  int output = -1;      // the read end of its stderr
  std::string pending;  // a line not yet ended
  std::string file;     // its picture; the sound in file + ".wav"
  std::string from, to;  // its -start and -end ("" for none)
  std::uint64_t frames = 0;  // its frames, as planned
  std::uint64_t done = 0;    // frames it has captured
  int status = -1;
  bool running = false;
};

// Owns the child processes and the folder of parts, and gives both back on every way out. It keeps
// only references to the settings and the arguments, which must outlive it.
class JobRunner {
 public:
  JobRunner(const CaptureSettings& settings, int argc, const char* const* argv)
      : settings_(settings), argc_(argc), argv_(argv) {}

  ~JobRunner() {
    // The parts must be gone before the folder is, or they would go on writing into a tree that is
    // being removed.
    StopAll();
    if (!folder_.empty()) host::RemoveTree(folder_);
  }

  int Run() {
    std::string error;
    // Only prints the cuts, one line a part, and starts nothing. The output goes to stdout, with
    // "-" for an open start or end; 600 frames at 60 fps in two parts give "part 0 - 5.000000000
    // 300" and "part 1 5.000000000 - 300".
    if (settings_.plan) {
      if (!Plan(&error)) {
        WriteStderrLine("capture failed: %s", error.c_str());
        return 1;
      }
      for (std::size_t k = 0; k < jobs_.size(); ++k) {
        std::printf("part %zu %s %s %llu\n", k, jobs_[k].from.empty() ? "-" : jobs_[k].from.c_str(),
                    jobs_[k].to.empty() ? "-" : jobs_[k].to.c_str(), static_cast<unsigned long long>(jobs_[k].frames));
      }
      return std::fflush(stdout) == 0 ? 0 : 1;
    }
    // The chain stops at the first step that returns false, so each step can rely on all those
    // before it.
    if (!Plan(&error) || !MakeFolder(&error) || !Start(&error) || !Watch(&error) || !Join(&error)) {
      EndStderrProgressLine();
      StopAll();
      // Tested before the error text, because the steps return false on a signal without filling
      // it in. The status follows the shell's custom: SIGINT, number 2, gives 130.
      if (g_signal != 0) {
        WriteStderrLine("capture failed: interrupted before the show ended");
        return 128 + g_signal;
      }
      WriteStderrLine("capture failed: %s", error.c_str());
      return 1;
    }
    return 0;
  }

 private:
  // Cuts the stretch into parts at frames, by time.
  bool Plan(std::string* error) {
    const std::string& file = settings_.file;
    if (file.empty() || !settings_.frames.empty()) {
      *error = "-jobs and -plan apply to a capture to video (-capture FILE.mp4)";
      return false;
    }
    if (host::IsDirectory(file) || host::IsSeparator(file.back())) {
      *error = "-jobs makes a video: a folder of PNG frames is written by one process";
      return false;
    }
    ffmpeg_ = host::FindExecutable("ffmpeg");
    if (ffmpeg_.empty()) {
      *error = "-jobs needs ffmpeg on the PATH to join the parts";
      return false;
    }
    char folder[XF_PathBytes];
    XF_SetProgramFolder(sys::ProgramFolder(folder, sizeof folder) ? folder : nullptr);
    XF_Init();
    StartPoint start{settings_.start.byPosition, settings_.start.seconds, settings_.start.position};
    StartPoint end{settings_.end.byPosition, settings_.end.seconds, settings_.end.position};
    // A point given as a music position has no time yet. The -1 marks it as unknown, and if it is
    // still negative after the probe the plan is refused below.
    if (start.byPosition) start.seconds = -1.0;
    if (end.byPosition) end.seconds = -1.0;
    const double song = ProbeSongSeconds({&start, &end});
    XF_Shutdown();
    // Written as a negation so that NaN is refused as well as zero and negative lengths.
    if (!(song > 0.0) || (settings_.hasStart && start.seconds < 0.0) || (settings_.hasEnd && end.seconds < 0.0)) {
      *error = "the song's length cannot be told, so the show cannot be cut into parts";
      return false;
    }
    const double fps = static_cast<double>(settings_.fpsNumerator) / settings_.fpsDenominator;
    const double from = settings_.hasStart ? start.seconds : 0.0;
    // An end beyond the song is pulled back to the song's length.
    const double to = settings_.hasEnd && end.seconds < song ? end.seconds : song;
    // The first frame at or after the start, and `last` is one past the final frame. At 60 fps a
    // start of 1.01 s is 60.6 and so frame 61. The small allowance keeps a product such as
    // 60.0000000001, which means frame 60, from being rounded up to 61.
    const auto first = static_cast<std::uint64_t>(std::ceil(from * fps - 1e-6));
    const auto last = static_cast<std::uint64_t>(std::ceil(to * fps - 1e-6));
    if (last <= first) {
      *error = "there is nothing to capture between the start and the end";
      return false;
    }
    // At least a second of show each: shorter parts cost more in start-up
    // than they save.
    std::uint64_t count = settings_.jobs;
    // At 60 fps the divisor is 61, so 1800 frames allow at most 29 parts. A stretch shorter than
    // that still gets one part.
    const std::uint64_t most = std::max<std::uint64_t>(1, (last - first) / static_cast<std::uint64_t>(fps + 1));
    if (count > most) count = most;
    const std::string ext = Extension(file);
    // The parts hold H.264 in MP4 whatever the container joined into takes it.
    const bool h264 = ext.empty() || ext == ".mp4" || ext == ".m4v" || ext == ".mov" || ext == ".mkv";
    for (std::uint64_t k = 0; k < count; ++k) {
      Job job;
      // Multiplying before dividing spreads the remainder and makes each part begin where the one
      // before ended: 100 frames in three parts are cut at 0, 33, 66 and 100, with none lost or
      // doubled.
      const std::uint64_t a = first + (last - first) * k / count;
      const std::uint64_t b = first + (last - first) * (k + 1) / count;
      char name[32];
      std::snprintf(name, sizeof name, "/part_%02u", static_cast<unsigned>(k));
      job.file = name + 1 + (h264 ? std::string(".mp4") : ext);
      // The outer ends keep the user's own words, so a music position is passed on as such; only
      // the inner cuts are given as computed times.
      job.from = k == 0 ? StartArgument() : FrameArgument(a);
      job.to = k + 1 == count ? EndArgument() : FrameArgument(b);
      job.frames = b - a;
      totalFrames_ += job.frames;
      jobs_.push_back(job);
    }
    return true;
  }

  // The folder of the parts, beside FILE.
  bool MakeFolder(std::string* error) {
    // Beside the output, so that the final rename stays within one folder tree and need not copy
    // the video.
    if (!host::MakeUniqueDirectory(settings_.file + ".parts-", &folder_)) {
      *error = "cannot make a folder for the parts beside '" + settings_.file + "': " + std::strerror(errno);
      return false;
    }
    for (Job& job : jobs_) job.file = folder_ + "/" + job.file;
    return true;
  }

  std::string StartArgument() const { return settings_.hasStart ? OriginalValue("start") : ""; }
  std::string EndArgument() const { return settings_.hasEnd ? OriginalValue("end") : ""; }

  // Frame n's time to the nanosecond: the frame reaches it (a point in
  // seconds is reached within 1e-9 s), the frame before is far from it.
  std::string FrameArgument(std::uint64_t frame) const {
    // At 30000/1001 fps frame 300 gives "10.010000000".
    char text[48];
    std::snprintf(text, sizeof text, "%.9f",
                  static_cast<double>(frame) * settings_.fpsDenominator / settings_.fpsNumerator);
    return text;
  }

  std::string OriginalValue(const char* option) const {
    // Stops one short of the end, since the option's value has to follow it.
    for (int i = 1; i + 1 < argc_; ++i) {
      const char* arg = argv_[i];
      if ((arg[0] == '-' || arg[0] == '/') && EqualIgnoringCase(arg + 1, option)) return argv_[i + 1];
    }
    return "";
  }

  // The arguments of part `job`: this process's own, but for the capture's
  // file, its start and end and the number of jobs.
  std::vector<std::string> PartArguments(const Job& job) const {
    char self[4096];
    // The running program's own path, which holds even if it was started through PATH or the
    // working folder has changed. readlink adds no terminating zero, hence the explicit length; if
    // it fails, the name it was started by is used.
    const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    std::vector<std::string> args = {length > 0 ? std::string(self, static_cast<std::size_t>(length)) : argv_[0]};
    for (int i = 1; i < argc_; ++i) {
      const char* arg = argv_[i];
      if (arg[0] == '-' || arg[0] == '/') {
        bool dropped = false;
        for (const char* name : {"capture", "jobs", "start", "end", "plan"}) {
          if (EqualIgnoringCase(arg + 1, name)) dropped = true;
        }
        if (dropped) {
          ++i;  // and its value
          continue;
        }
        // Takes no value, so only the word itself is skipped; it is added again below.
        if (EqualIgnoringCase(arg + 1, "part")) continue;
      }
      args.push_back(arg);
    }
    args.insert(args.end(), {"-capture", job.file, "-part"});
    if (!job.from.empty()) args.insert(args.end(), {"-start", job.from});
    if (!job.to.empty()) args.insert(args.end(), {"-end", job.to});
    return args;
  }

  bool Start(std::string* error) {
    struct sigaction action {};
    action.sa_handler = NoteSignal;
    sigemptyset(&action.sa_mask);
    // The signals that end a single capture cleanly end every part too.
    for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM}) sigaction(signal, &action, nullptr);
    // Ignored signals stay ignored across exec, so this holds for the parts too: a write to a
    // closed pipe then fails with an error instead of ending the process.
    signal(SIGPIPE, SIG_IGN);
    signal(SIGXFSZ, SIG_IGN);
    began_ = WallSeconds();
    for (Job& job : jobs_) {
      const std::vector<std::string> args = PartArguments(job);
      std::vector<char*> argv;
      // The pointers lead into `args`, which must stay unchanged until exec. The strings are built
      // before the fork, so the child need not allocate.
      for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
      argv.push_back(nullptr);
      int pipes[2];
      if (pipe(pipes) != 0) {
        *error = std::string("cannot start a part: ") + std::strerror(errno);
        return false;
      }
      // Taken before the fork, for the child to compare with: if the parent died before prctl took
      // effect, no death signal would ever come, and the changed parent id is the only sign of it.
      const pid_t parent = getpid();
      const pid_t pid = fork();
      if (pid == 0) {
        // The part ends with this process, however it ends.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (getppid() != parent) _exit(127);
        dup2(pipes[1], 2);
        close(pipes[0]);
        close(pipes[1]);
        const int none = open("/dev/null", O_RDONLY);
        // The parts get an empty standard input, so they cannot compete for the terminal's keys.
        if (none >= 0) dup2(none, 0);
        execv(argv[0], argv.data());
        // Reached only when exec failed. _exit skips destructors and stdio buffers, which here are
        // copies of the parent's: a normal exit would run cleanup that belongs to it. Watch sees
        // the 127 as a failed part.
        _exit(127);
      }
      // The parent must not hold the write end: the read end reports its end only once every copy
      // is closed, and parts started later would inherit this one.
      close(pipes[1]);
      if (pid < 0) {
        close(pipes[0]);
        *error = std::string("cannot start a part: ") + std::strerror(errno);
        return false;
      }
      // ReadLines reads until nothing is left; on a blocking pipe it would hang on one quiet part
      // while the others fill theirs.
      fcntl(pipes[0], F_SETFL, fcntl(pipes[0], F_GETFL) | O_NONBLOCK);
      job.pid = pid;
      job.output = pipes[0];
      job.running = true;
    }
    return true;
  }

  // Until every part has ended: their lines read, progress shown. False at
  // the first part that failed, or at a signal.
  bool Watch(std::string* error) {
    for (;;) {
      // Returns without an error text; Run recognises the signal by itself.
      if (g_signal != 0) return false;
      std::vector<pollfd> fds;
      for (const Job& job : jobs_) {
        if (job.output >= 0) fds.push_back(pollfd{job.output, POLLIN, 0});
      }
      // Wakes as soon as a part writes, ends its output or a signal comes in, and at the latest
      // after a quarter of a second, so that ended parts are noticed and the progress moves on.
      if (!fds.empty()) poll(fds.data(), fds.size(), 250);
      for (std::size_t k = 0; k < jobs_.size(); ++k) ReadLines(k);
      bool running = false;
      for (std::size_t k = 0; k < jobs_.size(); ++k) {
        Job& job = jobs_[k];
        if (!job.running) continue;
        int status = 0;
        if (waitpid(job.pid, &status, WNOHANG) != job.pid) {
          running = true;
          continue;
        }
        job.running = false;
        // A second read after the exit is known picks up what the part wrote between the read
        // above and its end, its final frame count included.
        ReadLines(k);
        // A part ended by a signal gets a shell-like status, 139 for signal 11, so it can never
        // pass for a success.
        job.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        if (job.status != 0) {
          // An interruption such as Ctrl+C can hit the parts as well; it is then reported as an
          // interruption and not as a broken part.
          if (g_signal != 0) return false;
          *error = "part " + std::to_string(k + 1) + " of " + std::to_string(jobs_.size()) + " (" +
                   (job.from.empty() ? std::string("the beginning") : job.from) + " to " +
                   (job.to.empty() ? std::string("the end") : job.to) + ") failed" +
                   (failure_[k].empty() ? "" : ": " + failure_[k]);
          return false;
        }
        // Its last line told how many frames it captured: the plan's count
        // comes from the song's length, the last part runs to its real end.
        if (job.done == 0) job.done = job.frames;
      }
      Progress(false);
      if (!running) break;
    }
    for (Job& job : jobs_) {
      if (job.output >= 0) close(job.output);
      job.output = -1;
    }
    Progress(true);
    return true;
  }

  void ReadLines(std::size_t k) {
    Job& job = jobs_[k];
    if (job.output < 0) return;
    char buffer[4096];
    for (;;) {
      const ssize_t got = read(job.output, buffer, sizeof buffer);
      if (got <= 0) {
        // Zero is the end of the stream and closes it for good; a negative result usually means
        // that there is nothing to read for now, and the pipe stays open.
        if (got == 0) {
          close(job.output);
          job.output = -1;
        }
        break;
      }
      job.pending.append(buffer, static_cast<std::size_t>(got));
    }
    std::size_t end;
    // A carriage return ends a line too, as progress lines are rewritten with it. "\r\n" yields an
    // extra empty line, which Line drops. Text without an ending waits in `pending` for the next
    // read.
    while ((end = job.pending.find_first_of("\r\n")) != std::string::npos) {
      std::string line = job.pending.substr(0, end);
      job.pending.erase(0, end + 1);
      Line(k, line);
    }
  }

  // A part's line: its progress is counted, its failure kept for the
  // report, a warning passed on once for all parts; the rest (where it
  // started, its summary) stays with the part.
  void Line(std::size_t k, std::string line) {
    if (line.compare(0, sizeof StderrPrefix - 1, StderrPrefix) == 0) line.erase(0, sizeof StderrPrefix - 1);
    unsigned long long done = 0;
    // The count is the part's running total and not an increase, so it replaces the old value.
    if (std::sscanf(line.c_str(), "capture: part frames done %llu", &done) == 1) {
      jobs_[k].done = done;
      return;
    }
    if (line.empty() || line.compare(0, 8, "capture:") == 0 || line.compare(0, 11, "started at ") == 0) {
      if (line.compare(0, 16, "capture failed: ") == 0) failure_[k] = line.substr(16);
      return;
    }
    // insert reports true only the first time a text is seen, so a warning that every part gives
    // appears once. The progress line is ended first, or the warning would be written into it.
    if (passedOn_.insert(line).second) {
      EndStderrProgressLine();
      WriteStderrLines(line.c_str());
    }
  }

  void Progress(bool last) {
    std::uint64_t done = 0;
    // Capped at the plan, because a part may capture more frames than planned; otherwise the
    // percentage could pass 100 and the unsigned subtraction below could wrap.
    for (const Job& job : jobs_) done += std::min(job.done, job.frames);
    const int percent = static_cast<int>(100 * done / (totalFrames_ > 0 ? totalFrames_ : 1));
    const double now = WallSeconds();
    if (!progress_.ShowNow(now, percent, last)) return;
    const double fps = static_cast<double>(settings_.fpsNumerator) / settings_.fpsDenominator;
    const double elapsed = now - began_;
    // Seconds of show made per second of work. At 60 fps, 450 of 1800 frames after 5 s are 7.5 s
    // of show, so 1.5x; the other 22.5 s then take 15 s, shown as "0:15".
    const double speed = elapsed > 0.0 ? done / fps / elapsed : 0.0;
    const std::string left = speed > 0.0 ? Clock((totalFrames_ - done) / fps / speed) : "?";
    char line[200];
    std::snprintf(line, sizeof line, "capture: %zu jobs, frame %llu of %llu, %d%%, %.2fx real time, %s left",
                  jobs_.size(), static_cast<unsigned long long>(done), static_cast<unsigned long long>(totalFrames_),
                  percent, speed, left.c_str());
    if (!progress_.RewritesLine()) {
      WriteStderrLines(line);
      return;
    }
    RewriteStderrProgressLine(line);
    if (last) EndStderrProgressLine();
  }

  // The parts' pictures one after the other, their sound as one stream,
  // muxed into a file beside FILE that becomes FILE at the end.
  bool Join(std::string* error) {
    const double joinBegan = WallSeconds();
    const std::string audio = folder_ + "/audio.wav";
    const std::string list = folder_ + "/parts.txt";
    WavWriter wav;
    // The rate has to be read before the loop, which removes the parts' WAV files as it goes.
    bool ok = wav.Open(audio, AudioRate(), 2);
    std::FILE* listing = ok ? host::OpenFile(list, "wb") : nullptr;
    ok = listing != nullptr;
    for (const Job& job : jobs_) {
      ok = ok && AppendWav(job.file + ".wav", &wav);
      // Removed as soon as it is copied, so the uncompressed sound does not lie on the disk twice.
      // The pictures stay, as the muxer still has to read them.
      host::RemoveFile(job.file + ".wav");
      // Quoted for the concat demuxer: ' becomes '\''.
      std::string quoted;
      for (char c : job.file) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
      // Each part lasts exactly its frames: left to the container's own
      // rounded duration, the next part's times would be off by a fraction
      // of a millisecond, more at every cut.
      const double duration = static_cast<double>(job.done) * settings_.fpsDenominator / settings_.fpsNumerator;
      ok = ok && std::fprintf(listing, "file '%s'\nduration %.9f\n", quoted.c_str(), duration) > 0;
    }
    // The call stands before the `ok`, so the listing is closed even after a failure; the same
    // goes for the WAV below, whose Close must come before ffmpeg reads it.
    if (listing != nullptr) ok = std::fclose(listing) == 0 && ok;
    ok = wav.Close() && ok;
    if (!ok) {
      *error = "cannot join the parts' sound in '" + folder_ + "': " + std::strerror(errno);
      return false;
    }
    const std::string& file = settings_.file;
    const std::string joined = folder_ + "/joined" + Extension(file);
    // The pictures are copied without encoding them again. "-safe 0" lets the list name files by
    // any path, which the concat demuxer would otherwise restrict.
    std::vector<std::string> args = {ffmpeg_, "-hide_banner", "-loglevel", "error", "-nostats", "-y",
                                     "-f", "concat", "-safe", "0", "-i", list, "-i", audio,
                                     "-map", "0:v", "-map", "1:a", "-c:v", "copy"};
    const std::string ext = Extension(file);
    if (ext == ".mp4" || ext == ".mov" || ext == ".m4v") {
      // As a single capture's: AAC at 48 kHz, the index at the front.
      args.insert(args.end(), {"-c:a", "aac", "-b:a", "192k", "-ar", "48000", "-movflags", "+faststart"});
    }
    args.push_back(joined);
    host::ChildProcess muxer;
    const int status = muxer.Start(args, false) ? muxer.Wait() : -1;
    // Asked before the status, since the same signal may have ended the muxer.
    if (g_signal != 0) return false;
    if (status != 0) {
      *error = "joining the parts with " + ffmpeg_ + " failed (exit status " + std::to_string(status) + ")";
      return false;
    }
    // The output takes its name only when it is complete; a run that fails earlier leaves a file
    // already there as it was.
    if (!host::Rename(joined, file)) {
      *error = "cannot write '" + file + "': " + std::strerror(errno);
      return false;
    }
    const double total = WallSeconds() - began_;
    std::uint64_t frames = 0;
    // Counted from what the parts reported and not from the plan, as the last part may end earlier
    // or later.
    for (const Job& job : jobs_) frames += job.done;
    const double show = static_cast<double>(frames) * settings_.fpsDenominator / settings_.fpsNumerator;
    WriteStderrLine("capture: %llu frames, %.2f s of show in %.2f s (%.2fx real time) by %zu jobs; joined in %.2f s",
                    static_cast<unsigned long long>(frames), show, total, total > 0 ? show / total : 0.0,
                    jobs_.size(), WallSeconds() - joinBegan);
    WriteStderrLine("capture: written to %s", file.c_str());
    return true;
  }

  // The parts' sound rate, from the first part's WAV header.
  std::uint32_t AudioRate() const {
    // Stands when the header cannot be read; AppendWav then meets the same file.
    std::uint32_t rate = 44100;
    if (std::FILE* file = host::OpenFile(jobs_[0].file + ".wav", "rb")) {
      std::uint8_t header[44];
      if (std::fread(header, 1, sizeof header, file) == sizeof header) {
        // Bytes 24 to 27 of the header, lowest first: 80 BB 00 00 is 48000. The top byte is
        // widened to unsigned before the shift, which could overflow an int.
        rate = header[24] | header[25] << 8 | header[26] << 16 | static_cast<std::uint32_t>(header[27]) << 24;
      }
      std::fclose(file);
    }
    return rate;
  }

  // Ends every part still running and waits for it.
  void StopAll() {
    // All parts are told first and waited for afterwards, so they wind down together and not one
    // after another. Calling this again is harmless, as the flags and descriptors are reset; Run
    // and the destructor both do.
    for (Job& job : jobs_) {
      if (job.running) kill(job.pid, SIGTERM);
    }
    for (Job& job : jobs_) {
      if (job.running) {
        int status = 0;
        waitpid(job.pid, &status, 0);
        job.running = false;
      }
      if (job.output >= 0) close(job.output);
      job.output = -1;
    }
  }

  const CaptureSettings& settings_;
  int argc_;
  const char* const* argv_;
  std::string ffmpeg_;
  // Empty until MakeFolder succeeds, which tells the destructor whether there is anything to
  // remove.
  std::string folder_;
  std::vector<Job> jobs_;
  std::vector<std::string> failure_ = std::vector<std::string>(64);
  std::set<std::string> passedOn_;
  std::uint64_t totalFrames_ = 0;
  double began_ = 0.0;
  CaptureProgress progress_{host::StderrIsTerminal()};
};

#endif  // GRELBIT_CAPTURE_JOBS

}  // namespace

std::unique_ptr<CaptureSink> MakePartSink(const std::string& ffmpeg, const std::string& file, int width,
                                          int height, unsigned fpsNumerator, unsigned fpsDenominator,
                                          std::uint32_t audioRate) {
  return std::make_unique<PartSink>(ffmpeg, file, width, height, fpsNumerator, fpsDenominator, audioRate);
}

int RunCaptureJobs(const CaptureSettings& settings, int argc, const char* const* argv) {
#ifndef GRELBIT_CAPTURE_JOBS
  (void)settings;
  (void)argc;
  (void)argv;
  WriteStderrLines("-jobs: this build captures in one process; leave -jobs out");
  return 1;
#else
  // The runner is a temporary: its destructor has stopped the parts and removed their folder by
  // the time the status reaches the caller.
  return JobRunner(settings, argc, argv).Run();
#endif
}
