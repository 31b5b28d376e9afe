#pragma once
// Options of an offline run: capture to a video (or PNG frames + WAV), single
// frames for tests, frame statistics. Same syntax as every option: '-' or
// '/', any letter case, the value in the next argument.
//   -capture FILE   render offline into FILE (a folder: PNG frames + WAV)
//   -fps N | N/D    frames per second of the capture (default 30)
//   -frames LIST    write only these frames as PNG and stop after the last;
//                   LIST is comma-separated: seconds ("12.5") or music
//                   positions as order:row ("5:60"); files go to the
//                   folder FramesFolder names
//   -stats          print frame statistics at the end of the run
//   -start POS      begin at POS (seconds or order:row, as a -frames item),
//                   also when playing in real time
//   -end POS        stop a capture at POS (as -start): the first frame that
//                   reaches it is the first one not captured
//   -jobs N         a capture to video drawn by N processes, a stretch each
//                   (1 to 64; default 1)
//   -plan           with -jobs: print the stretches, one a line, and stop
//   -part           one such stretch: FILE gets the picture alone and
//                   FILE.wav its sound, to be joined (capture_jobs.h)
#include <string>
#include <vector>

struct FrameRequest {
  bool byPosition = false;
  double seconds = 0.0;  // when !byPosition
  int position = 0;      // order << 16 | row, when byPosition
};

struct CaptureSettings {
  bool capture = false;  // any offline run: -capture or -frames
  std::string file;      // -capture value; empty with -frames alone
  unsigned fpsNumerator = 30;
  unsigned fpsDenominator = 1;
  std::vector<FrameRequest> frames;  // -frames, in the given order
  bool stats = false;
  bool hasStart = false;  // -start given
  FrameRequest start;     // -start, when hasStart
  bool hasEnd = false;    // -end given
  FrameRequest end;       // -end, when hasEnd: the first frame not captured
  unsigned jobs = 1;      // -jobs: processes that draw stretches of a capture to video
  bool jobsGiven = false; // -jobs given; else the machine's cores choose (capture_jobs.h)
  bool part = false;      // -part: this process draws one stretch (capture_jobs.h)
  bool plan = false;      // -plan: with -jobs, print the stretches and stop
};

// Reads the options of the running process (services/options.h). False with a
// one-line reason in `error` for a value that does not parse: a missing or
// empty value, an fps below 1, above 1000 or with a denominator above 1000000,
// an unparsable frame or -start point, or a -capture file that cannot hold picture and sound
// (see CheckCaptureContainer).
bool ReadCaptureSettings(CaptureSettings* settings, std::string* error);

// Whether a capture into `file` can hold both the picture and the sound: a
// folder (an existing one, or a name ending in '/': PNG frames and a WAV) or
// a file whose extension names such a container (.mp4 .m4v .mov .mkv .webm
// .avi, any letter case). False with a one-line reason naming the cause.
bool CheckCaptureContainer(const std::string& file, std::string* error);

// The folder that PNG frames go to (-frames, or a capture without ffmpeg):
// the -capture value itself when it is a folder, ends in '/' or has no
// extension; FILE.frames beside a FILE with one (show.mp4.frames); the
// working directory without a -capture value.
std::string FramesFolder(const std::string& file);

// A video needs an even width and height (4:2:0 stores the colours at half
// size), and a picture the encoder takes: false with a reason, and the size
// to use instead, for a -size that a video -capture value cannot have.
bool CheckCaptureSize(const CaptureSettings& settings, int width, int height, std::string* error);

// Parses "N" or "N/D", 1 to 1000 frames a second. False for anything else.
bool ParseFps(const char* text, unsigned* numerator, unsigned* denominator);
// Parses a -frames list. False for an empty list or an unparsable item.
bool ParseFrameList(const char* text, std::vector<FrameRequest>* frames);
// Parses one point of the show as a -frames item: seconds ("12.5", 0 up to
// 1e6) or order:row ("10:16"). False, leaving `point` alone, for anything else.
bool ParseStartPoint(const char* text, FrameRequest* point);
