// The offline-run options, frame statistics and the WAV writer.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "app/capture_options.h"
#include "app/capture_output.h"
#include "app/frame_stats.h"
#include "app/picture_options.h"
#include "services/options.h"

namespace {

// The accepted rates run from 1 to 1000 frames a second, judged by the quotient: 60000/1001 is
// about 59.94 and passes, 3000/2 is 1500 and does not. A text without '/' has the denominator 1.
// The fraction comes back as written, not reduced, so 2/2 gives 2 and 2 rather than 1 and 1.
TEST(ParseFps, GoodAndBadRates) {
  struct Case {
    const char* text;
    bool ok;
    unsigned num, den;
  };
  const Case cases[] = {
      {"30", true, 30, 1},           {"60000/1001", true, 60000, 1001}, {"1", true, 1, 1},
      {"1000", true, 1000, 1},       {"1001", false, 0, 0},             {"0", false, 0, 0},
      {"30/0", false, 0, 0},         {"", false, 0, 0},                 {"/", false, 0, 0},
      {"-30", false, 0, 0},          {"30.5", false, 0, 0},             {"30/", false, 0, 0},
      {"99999999999999999999", false, 0, 0}, {"2000000/1", false, 0, 0}, {"3000/2", false, 0, 0},
      {"30/1/1", false, 0, 0},       {"30x", false, 0, 0},
      // At least one frame a second: below that a frame's sound outgrows a
      // capture (1/97391 asked 17 GB, 1/100000 wrapped).
      {"1/2", false, 0, 0},          {"1/97391", false, 0, 0},          {"1/1000000", false, 0, 0},
      {"999/1000", false, 0, 0},     {"2/2", true, 2, 2},               {"1000/1000", true, 1000, 1000},
  };
  for (const Case& c : cases) {
    unsigned num = 0, den = 0;
    EXPECT_EQ(ParseFps(c.text, &num, &den), c.ok) << c.text;
    // The zeros in the refused rows are fillers: what a refused text leaves in num and den is not
    // tested here.
    if (c.ok) {
      EXPECT_EQ(num, c.num) << c.text;
      EXPECT_EQ(den, c.den) << c.text;
    }
  }
  unsigned num = 0, den = 0;
  EXPECT_FALSE(ParseFps(nullptr, &num, &den));
}

// The list keeps the order in which it was written, not the order of time, and may mix seconds
// with order:row items. A single empty or malformed item refuses the whole text, as "1," shows.
TEST(ParseFrameList, SecondsAndPositions) {
  std::vector<FrameRequest> frames;
  ASSERT_TRUE(ParseFrameList("12.5,5:60,0", &frames));
  ASSERT_EQ(frames.size(), 3u);
  EXPECT_FALSE(frames[0].byPosition);
  // Exact comparison of doubles is sound here because 12.5 and 0 have exact binary forms. A case
  // such as 0.1 would depend on how the text is converted.
  EXPECT_EQ(frames[0].seconds, 12.5);
  EXPECT_TRUE(frames[1].byPosition);
  // A position packs the order into the upper 16 bits and the row into the lower 16: 5:60 is 5 <<
  // 16 | 60, which is 0x50000 + 0x3C. That is why 32768:0 and 5:65536 are refused below: neither
  // number fits its half of a non-negative int.
  EXPECT_EQ(frames[1].position, 0x5003C);
  EXPECT_EQ(frames[2].seconds, 0.0);
  const char* bad[] = {"", ",", "1,", "5:", ":60", "5:60:1", "x", "-1", "nan", "inf", "1e9", "32768:0",
                       "5:65536", "1..2", "0x10", "1p3"};
  for (const char* text : bad) EXPECT_FALSE(ParseFrameList(text, &frames)) << text;
}

// The same grammar as one item of a frame list, with the comma refused. Exponents are allowed but
// the size is limited: 1e2 passes as 100 seconds while 1e9 is refused.
TEST(ParseStartPoint, SecondsOrOrderRowLikeAFramesItem) {
  struct Case {
    const char* text;
    bool ok;
    bool byPosition;
    double seconds;
    int position;
  };
  // Rows by position leave seconds at 0 and rows by seconds leave position at 0. Those zeros are
  // never compared, since the loop looks only at the member that byPosition selects.
  const Case cases[] = {
      {"0", true, false, 0.0, 0},
      {"12.5", true, false, 12.5, 0},
      {"1e2", true, false, 100.0, 0},
      {"50:0", true, true, 0, 0x320000},
      {"10:16", true, true, 0, 0xA0010},
      {"0:0", true, true, 0, 0},
      {"32767:65535", true, true, 0, 0x7FFFFFFF},  // the last position there can be
      {"-1", false, false, 0.0, 0},
      {"-0.5", false, false, 0.0, 0},
      {"-1:0", false, false, 0.0, 0},
      {"32768:0", false, false, 0.0, 0},  // no such order: it would compare below every position
      {"5:65536", false, false, 0.0, 0},
      {"", false, false, 0.0, 0},
      {"5", true, false, 5.0, 0},
      {"5:", false, false, 0.0, 0},
      {":5", false, false, 0.0, 0},
      {"5:6:7", false, false, 0.0, 0},
      {"5:6,7", false, false, 0.0, 0},  // one point, not a list
      {"12.5,13", false, false, 0.0, 0},
      {"x", false, false, 0.0, 0},
      {"nan", false, false, 0.0, 0},
      {"inf", false, false, 0.0, 0},
      {"1e9", false, false, 0.0, 0},
      {"0x10", false, false, 0.0, 0},  // hexadecimal is no time
      {" 5", false, false, 0.0, 0},
  };
  for (const Case& c : cases) {
    FrameRequest point;
    // A marker that no accepted text can produce, as negative seconds are refused. Finding it
    // unchanged after a refusal shows that the parser writes its result only on success, so a
    // caller's default survives a bad value.
    point.seconds = -7.0;
    EXPECT_EQ(ParseStartPoint(c.text, &point), c.ok) << c.text;
    if (!c.ok) {
      EXPECT_EQ(point.seconds, -7.0) << c.text << ": left alone";
      continue;
    }
    EXPECT_EQ(point.byPosition, c.byPosition) << c.text;
    if (c.byPosition) {
      EXPECT_EQ(point.position, c.position) << c.text;
    } else {
      EXPECT_EQ(point.seconds, c.seconds) << c.text;
    }
  }
  FrameRequest point;
  EXPECT_FALSE(ParseStartPoint(nullptr, &point));
}

// The point given with -start applies to real-time playing as well as to captures, so -start alone
// must not turn capture on. Only -capture or -frames does that, as the first three rows show.
TEST(ReadCaptureSettings, StartForPlayAndCapture) {
  struct Case {
    std::vector<const char*> args;
    const char* error;  // null: accepted
    bool capture;
  };
  const Case cases[] = {
      {{"grelbit", "-start", "10:16"}, nullptr, false},  // playing in real time
      {{"grelbit", "/START", "12.5", "-capture", "out.mp4"}, nullptr, true},
      {{"grelbit", "-start", "50:0", "-frames", "50:16"}, nullptr, true},
      {{"grelbit", "-start"}, "-start needs a point of the show: seconds such as 12.5, or order:row such as 10:16", false},
      {{"grelbit", "-start", "-3"}, "-start -3: not a point of the show: seconds such as 12.5", false},
      {{"grelbit", "-start", "soon", "-nofs"}, "-start soon: not a point of the show", false},
      {{"grelbit", "-start", ""}, "-start needs a point of the show", false},
  };
  for (const Case& c : cases) {
    // The option arguments are state shared by the whole program, so each case must set its own
    // before reading. The first argument is the program's name, as in main.
    SetOptionArguments(static_cast<int>(c.args.size()), c.args.data());
    CaptureSettings settings;
    std::string error;
    bool ok = ReadCaptureSettings(&settings, &error);
    EXPECT_EQ(ok, c.error == nullptr) << c.args.back() << ": " << error;
    if (c.error != nullptr) {
      // The table holds only a part of the expected message, so a row may stop early, and wording
      // after that part can change without breaking the test.
      EXPECT_NE(error.find(c.error), std::string::npos) << error;
      EXPECT_EQ(error.find('\n'), std::string::npos) << "one line";
      continue;
    }
    // This holds for all rows that get here, because each accepted row of this table carries
    // -start. A new accepted row without it would need a column of its own.
    EXPECT_TRUE(settings.hasStart);
    EXPECT_EQ(settings.capture, c.capture);
  }
  // With other options set and no -start, hasStart must be false. This also shows that the
  // arguments of the cases above do not linger.
  const char* plain[] = {"grelbit", "-nofs"};
  SetOptionArguments(2, plain);
  CaptureSettings settings;
  std::string error;
  ASSERT_TRUE(ReadCaptureSettings(&settings, &error));
  EXPECT_FALSE(settings.hasStart);
}

// An end must lie strictly after the start, but the two can be compared here only when they use
// the same unit. 5:10 against 5:9 is 0x5000A against 0x50009 and is refused. A start of 10 seconds
// and an end at 5:0 are accepted, because relating them takes the song's timing. Without -start,
// the end is compared with zero in its own unit.
TEST(ReadCaptureSettings, EndAndJobs) {
  struct Case {
    std::vector<const char*> args;
    const char* error;  // null: accepted
    bool hasEnd;
    unsigned jobs;
  };
  const Case cases[] = {
      {{"grelbit", "-capture", "out/", "-end", "20"}, nullptr, true, 1},
      {{"grelbit", "-capture", "out/", "-start", "10:0", "/END", "10:1"}, nullptr, true, 1},
      {{"grelbit", "-capture", "out/", "-start", "10", "-end", "5:0"}, nullptr, true, 1},  // told when run
      {{"grelbit", "-capture", "out.mp4", "-jobs", "4", "-end", "100"}, nullptr, true, 4},
      {{"grelbit", "-capture", "out.mp4", "-jobs", "1"}, nullptr, false, 1},
      {{"grelbit", "-capture", "out/", "-start", "12", "-end", "12"}, "-end 12 is not after -start: there is nothing", false, 0},
      {{"grelbit", "-capture", "out/", "-start", "5:10", "-end", "5:9"}, "-end 5:9 is not after -start", false, 0},
      {{"grelbit", "-capture", "out/", "-end", "0"}, "-end 0 is not after the show's start", false, 0},
      {{"grelbit", "-capture", "out/", "-end", "0:0"}, "-end 0:0 is not after the show's start", false, 0},
      {{"grelbit", "-capture", "out/", "-end"}, "-end needs a point of the show: seconds such as 12.5", false, 0},
      {{"grelbit", "-capture", "out/", "-end", "later"}, "-end later: not a point of the show", false, 0},
      {{"grelbit", "-capture", "out.mp4", "-jobs", "0"}, "-jobs needs a number of processes from 1 to 64", false, 0},
      {{"grelbit", "-capture", "out.mp4", "-jobs", "65"}, "-jobs needs a number of processes from 1 to 64", false, 0},
      {{"grelbit", "-capture", "out.mp4", "-jobs", "two"}, "-jobs needs a number", false, 0},
      {{"grelbit", "-capture", "out.mp4", "-jobs"}, "-jobs needs a number", false, 0},
      {{"grelbit", "-frames", "5", "-jobs", "3"}, "-jobs applies to a capture to video", false, 0},
  };
  for (const Case& c : cases) {
    SetOptionArguments(static_cast<int>(c.args.size()), c.args.data());
    CaptureSettings settings;
    std::string error;
    bool ok = ReadCaptureSettings(&settings, &error);
    EXPECT_EQ(ok, c.error == nullptr) << c.args.back() << ": " << error;
    if (c.error != nullptr) {
      EXPECT_NE(error.find(c.error), std::string::npos) << error;
      EXPECT_EQ(error.find('\n'), std::string::npos) << "one line";
      continue;
    }
    // Rows with -end and no -jobs expect 1 job, so one process is the default. The false and 0 in
    // the refused rows are not compared.
    EXPECT_EQ(settings.hasEnd, c.hasEnd) << c.args.back();
    EXPECT_EQ(settings.jobs, c.jobs) << c.args.back();
  }
}

// Option names are matched ignoring case and may begin with '-' or '/'. Either -capture or -frames
// makes the run a capture. With -frames alone the file stays empty, and without -fps the rate is
// 30/1.
TEST(ReadCaptureSettings, FromTheCommandLine) {
  struct Case {
    std::vector<const char*> args;
    bool ok;
    bool capture;
    std::string file;
    unsigned num, den;
    bool stats;
  };
  const Case cases[] = {
      {{"grelbit"}, true, false, "", 30, 1, false},
      {{"grelbit", "/CAPTURE", "out.mp4", "-Fps", "60000/1001", "-stats"}, true, true, "out.mp4", 60000, 1001, true},
      {{"grelbit", "-frames", "1.5", "-nofs"}, true, true, "", 30, 1, false},
      {{"grelbit", "-capture"}, false, false, "", 0, 0, false},  // the value is missing
      {{"grelbit", "-capture", ""}, false, false, "", 0, 0, false},
      {{"grelbit", "-capture", "x.mp4", "-fps"}, false, false, "", 0, 0, false},
      {{"grelbit", "-capture", "x.mp4", "-fps", "0"}, false, false, "", 0, 0, false},
      {{"grelbit", "-frames", "soon"}, false, false, "", 0, 0, false},
      {{"grelbit", "-capture", "show.gif"}, false, false, "", 0, 0, false},  // no room for the sound
      {{"grelbit", "-capture", "shots", "-frames", "5:0"}, true, true, "shots", 30, 1, false},  // a folder
  };
  for (const Case& c : cases) {
    SetOptionArguments(static_cast<int>(c.args.size()), c.args.data());
    CaptureSettings settings;
    std::string error;
    bool ok = ReadCaptureSettings(&settings, &error);
    // The label is the first option. The row with the program's name alone has no args[1], so the
    // size is tested before indexing.
    std::string where = c.args.size() > 1 ? c.args[1] : "(none)";
    EXPECT_EQ(ok, c.ok) << where << " " << error;
    if (!c.ok) {
      EXPECT_FALSE(error.empty());
      continue;
    }
    EXPECT_EQ(settings.capture, c.capture) << where;
    EXPECT_EQ(settings.file, c.file) << where;
    EXPECT_EQ(settings.fpsNumerator, c.num) << where;
    EXPECT_EQ(settings.fpsDenominator, c.den) << where;
    EXPECT_EQ(settings.stats, c.stats) << where;
  }
}

// Both sides are checked against their own limits, 320 to 16384 for the width and 240 to 16384 for
// the height. An msaa of -1 means that no count was asked for, and the request is then worked out
// from the size: 0 at 640x480, 4 at 1920x1080. A count given by the user wins over that, even 0 at
// a large size.
TEST(ReadPictureSettings, SizesAndSampleCounts) {
  struct Case {
    std::vector<const char*> args;
    bool ok;
    int width, height;
    int msaa;
    int requestWindowed;  // MultisampleRequest for a window or capture
  };
  const Case cases[] = {
      {{"grelbit"}, true, 640, 480, -1, 0},  // today's picture, not smoothed
      {{"grelbit", "-size", "1920x1080"}, true, 1920, 1080, -1, 4},
      {{"grelbit", "/SIZE", "1440X1080", "-msaa", "0"}, true, 1440, 1080, 0, 0},
      {{"grelbit", "-size", "320x240", "-msaa", "8"}, true, 320, 240, 8, 8},  // the smallest
      {{"grelbit", "-size", "16384x16384"}, true, 16384, 16384, -1, 4},        // the largest
      {{"grelbit", "-msaa", "2"}, true, 640, 480, 2, 2},
      {{"grelbit", "-size", "319x240"}, false, 0, 0, 0, 0},
      {{"grelbit", "-size", "320x239"}, false, 0, 0, 0, 0},
      {{"grelbit", "-size", "16385x1000"}, false, 0, 0, 0, 0},
      {{"grelbit", "-size", "99999999x1000"}, false, 0, 0, 0, 0},
      {{"grelbit", "-size", "1920"}, false, 0, 0, 0, 0},
      {{"grelbit", "-size", "x1080"}, false, 0, 0, 0, 0},
      {{"grelbit", "-size", "1920x"}, false, 0, 0, 0, 0},
      {{"grelbit", "-size", "-1920x1080"}, false, 0, 0, 0, 0},
      {{"grelbit", "-size", "1920x1080x1"}, false, 0, 0, 0, 0},
      {{"grelbit", "-size", "0x0"}, false, 0, 0, 0, 0},
      {{"grelbit", "-size"}, false, 0, 0, 0, 0},  // the value is missing
      {{"grelbit", "-msaa", "3"}, false, 0, 0, 0, 0},
      {{"grelbit", "-msaa", "16"}, false, 0, 0, 0, 0},
      {{"grelbit", "-msaa", "04"}, false, 0, 0, 0, 0},
      {{"grelbit", "-msaa"}, false, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SetOptionArguments(static_cast<int>(c.args.size()), c.args.data());
    PictureSettings settings;
    std::string error;
    bool ok = ReadPictureSettings(&settings, &error);
    // The label joins an option with its value, so it needs three arguments. A row whose value is
    // missing has two and is therefore labelled "(none)" like the bare program.
    std::string where = c.args.size() > 2 ? std::string(c.args[1]) + " " + c.args[2] : "(none)";
    EXPECT_EQ(ok, c.ok) << where << " " << error;
    if (!c.ok) {
      EXPECT_FALSE(error.empty()) << where;
      continue;
    }
    EXPECT_EQ(settings.width, c.width) << where;
    EXPECT_EQ(settings.height, c.height) << where;
    EXPECT_EQ(settings.msaa, c.msaa) << where;
    EXPECT_EQ(MultisampleRequest(settings, false), c.requestWindowed) << where;
  }
  // The desktop's mode is smoothed unless told otherwise.
  PictureSettings plain;
  // Nothing was chosen here, yet the answer is 4, while the same defaults in a window gave 0 in
  // the first row above. The second argument makes that difference.
  EXPECT_EQ(MultisampleRequest(plain, true), 4);
  // An explicit 0 turns smoothing off for the desktop's mode too.
  plain.msaa = 0;
  EXPECT_EQ(MultisampleRequest(plain, true), 0);
}

// The decision rests on the extension, compared ignoring case, unless the value is a folder,
// either by its trailing slash or because it exists. Only a dot in the last path component counts:
// take.2/show has no extension, although its folder's name holds a dot.
TEST(CheckCaptureContainer, OnlyContainersOfPictureAndSound) {
  struct Case {
    std::string file;
    const char* cause;  // null: accepted
  };
  const Case cases[] = {
      {"show.mp4", nullptr},
      {"Show.MKV", nullptr},
      {"out/show.webm", nullptr},
      {"frames/", nullptr},
      {::testing::TempDir(), nullptr},  // an existing folder
      {"show.gif", "-capture show.gif: is a picture format: a .gif file holds no sound; use .mp4"},
      {"show.png", "holds no sound"},
      {"show.wav", "-capture show.wav: is a sound format: a .wav file holds no picture"},
      {"show.mp3", "holds no picture"},
      {"show", "-capture show: names no container"},
      {"take.2/show", "names no container"},
      {"show.txt", "is no container the capture knows (.txt)"},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_EQ(CheckCaptureContainer(c.file, &error), c.cause == nullptr) << c.file << ": " << error;
    // An accepted file is judged by the result alone; the error text is looked at only for a
    // refusal.
    if (c.cause != nullptr) {
      EXPECT_NE(error.find(c.cause), std::string::npos) << error;
    }
  }
}

TEST(FrameStats, PercentilesAndSlowestFrames) {
  FrameStats stats;
  // With no frames there is no minimum or median to print, so the summary stops after the count.
  EXPECT_EQ(stats.Summary(), "frames 0");
  stats.Add(0.03, 0);  // the first frame, reported apart
  // Adds 99 frames of 2 to 100 ms, so frame i takes i + 1 ms. The position expression groups as
  // ((i / 10) << 16) | (i % 10): frame 99 is at order 9, row 9.
  for (int i = 1; i < 100; ++i) stats.Add((i + 1) / 1000.0, (i / 10) << 16 | i % 10);
  stats.Add(0.5, -1);
  // The argument is how many of the slowest frames to list. Of the 100 frames after the first,
  // sorted by time, the 50th takes 51 ms and the 99th takes 100 ms, which are the median and p99
  // expected. Frames are numbered from 0 in the order added, so the 500 ms one is #100, and its
  // position of -1 is printed as "no position".
  EXPECT_EQ(stats.Summary(2),
            "frames 101; render ms min 2.000, median 51.000, p99 100.000, max 500.000, first 30.000; "
            "slowest: #100 500.000 ms at no position, #99 100.000 ms at order 9 row 9");
}

TEST(WavWriter, HeaderHoldsTheSizes) {
  std::string path = ::testing::TempDir() + "grelbit_wav_test.wav";
  WavWriter wav;
  ASSERT_TRUE(wav.Open(path, 44100, 2));
  const std::int16_t samples[6] = {1, -1, 32767, -32768, 0, 256};
  // The count is in samples, not in stereo pairs: 6 samples are 3 pairs, or 12 bytes at 16 bits
  // each.
  ASSERT_TRUE(wav.Write(samples, 6));
  // The header's sizes depend on how much was written, so the file is read back only after Close
  // has succeeded.
  ASSERT_TRUE(wav.Close());
  std::FILE* file = std::fopen(path.c_str(), "rb");
  ASSERT_NE(file, nullptr);
  // Larger than the 56 bytes expected, so that surplus bytes in the file would show in the size
  // read.
  unsigned char bytes[64] = {0};
  std::size_t size = std::fread(bytes, 1, sizeof bytes, file);
  std::fclose(file);
  // Removed before the contents are checked, so a failed assertion on them leaves no file behind.
  std::remove(path.c_str());
  ASSERT_EQ(size, 44u + 12u);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(bytes), 4), "RIFF");
  // The RIFF size leaves out the first 8 bytes of the file: 44 + 12 - 8 = 48. Only the lowest byte
  // of the field is compared, which is enough for so small a file.
  EXPECT_EQ(bytes[4], 36 + 12);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(bytes + 8), 8), "WAVEfmt ");
  EXPECT_EQ(bytes[22], 2);                     // channels
  // The rate is a 32-bit field at offset 24, and 44100 fits in its lower two bytes.
  EXPECT_EQ(bytes[24] | bytes[25] << 8, 44100 & 0xFFFF);
  EXPECT_EQ(bytes[32], 4);                     // block align
  EXPECT_EQ(bytes[40], 12);                    // data bytes
  // The third sample starts at 44 + 2 * 2, after the header and two samples of 2 bytes.
  EXPECT_EQ(bytes[44 + 4], 0xFF);              // 32767, little-endian
  EXPECT_EQ(bytes[44 + 5], 0x7F);
  EXPECT_FALSE(wav.Write(samples, 2));         // closed
  EXPECT_FALSE(wav.Open("/proc/no-such-folder/x.wav", 44100, 2));
}

// One rule for where PNG frames go, with -frames and without ffmpeg alike.
TEST(FramesFolder, TheValueItselfOrFileDotFrames) {
  struct Case {
    std::string file, folder;
  };
  // A last component with an extension gets ".frames" appended, so the folder does not take the
  // name of the video or picture itself. Other values are the folder, without trailing slashes,
  // except that "/" stays whole and an empty value means the current folder. The dot in
  // dir.d/shots belongs to the parent and does not count.
  const Case cases[] = {
      {"", "."},
      {"shots", "shots"},
      {"shots/", "shots"},
      {"a/b//", "a/b"},
      {"x.png", "x.png.frames"},
      {"X.mp4", "X.mp4.frames"},
      {"dir.d/shots", "dir.d/shots"},
      {"/", "/"},
  };
  for (const Case& c : cases) EXPECT_EQ(FramesFolder(c.file), c.folder) << c.file;
}

TEST(CheckCaptureSize, AVideoNeedsEvenSidesThatTheEncoderTakes) {
  // The encoder takes a raw picture while 8 * (w + 128) * (h + 128) < 2^31.
  struct Case {
    const char* file;
    bool frames;
    int width, height;
    const char* refusal;  // words of the refusal, or null
    const char* offered;  // the size it offers instead
  };
  // The limit is on the product, not on either side: 26000x10000 passes with 8 * 26128 * 10128 =
  // 2,116,995,072. 16256x16256 gives exactly 2^31 and is refused. Odd sides are offered rounded
  // up, 641x481 as 642x482. Neither rule applies when the output is PNG frames, that is, for a
  // folder or a frame list.
  const Case cases[] = {
      {"v.mp4", false, 640, 480, nullptr, ""},
      {"v.mp4", false, 641, 481, "even width and height", "use 642x482"},
      {"v.webm", false, 640, 481, "even width and height", "use 640x482"},
      {"v.MKV", false, 641, 480, "even width and height", "use 642x480"},
      {"out/", false, 641, 481, nullptr, ""},
      {"v.mp4", true, 641, 481, nullptr, ""},
      {"", true, 641, 481, nullptr, ""},
      {"v.mp4", false, 16254, 16254, nullptr, ""},  // 8 * 16382^2 = 2,146,959,392
      {"v.mp4", false, 16256, 16256, "too large for a video", "use 1625"},
      {"v.mp4", false, 26000, 10000, nullptr, ""},
      {"v.mkv", false, 16384, 16384, "too large for a video", "use 162"},  // a square of 162..x162..
      {"out/", false, 16384, 16384, nullptr, ""},
      {"v.mp4", true, 16384, 16384, nullptr, ""},
  };
  for (const Case& c : cases) {
    CaptureSettings settings;
    settings.file = c.file;
    // One default request is enough: a list that is not empty makes this a run for single frames,
    // even with a video's file name.
    if (c.frames) settings.frames.push_back(FrameRequest{});
    std::string error;
    EXPECT_EQ(CheckCaptureSize(settings, c.width, c.height, &error), c.refusal == nullptr)
        << c.file << " " << c.width << "x" << c.height;
    if (c.refusal != nullptr) {
      EXPECT_NE(error.find(c.refusal), std::string::npos) << error;
      EXPECT_NE(error.find(c.offered), std::string::npos) << error;
    }
  }
  // The size offered is one the encoder takes, of the same shape.
  CaptureSettings video;
  video.file = "v.mp4";
  std::string error;
  // 8 * 30128 * 20128 is about 4.85 * 10^9, far above 2^31, so this must be refused. The rest of
  // the test reads the offer out of the refusal's text.
  ASSERT_FALSE(CheckCaptureSize(video, 30000, 20000, &error));
  const std::size_t use = error.find("; use ");
  ASSERT_NE(use, std::string::npos) << error;
  int width = 0, height = 0;
  // Both numbers must be read, or the checks below would run on zeros and divide by zero.
  ASSERT_EQ(std::sscanf(error.c_str() + use, "; use %dx%d", &width, &height), 2) << error;
  EXPECT_TRUE(CheckCaptureSize(video, width, height, &error)) << width << "x" << height;
  // Whole, even sides cannot always keep the shape exactly, hence the tolerance around 30000 /
  // 20000.
  EXPECT_NEAR(static_cast<double>(width) / height, 1.5, 0.01);
  // Using 200 in place of 128 asks whether 72 more pixels on both sides would pass the limit, so
  // the offer must lie close below it. The factor 8.0 makes the product a double, as it would
  // overflow an int.
  EXPECT_GT(8.0 * (width + 200) * (height + 200), 2147483647.0);  // and not much smaller
}

}  // namespace
