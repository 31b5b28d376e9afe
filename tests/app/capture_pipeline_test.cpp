// The capture's writer thread: frames reach the sink in order, as RGB, with
// their sound; a failing sink stops the writing and its reason comes back.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/capture_pipeline.h"

namespace {

// Keeps in memory what the pipeline delivers, so a test can compare it afterwards; only WriteFrame
// can be made to fail, at the index in failAt.
class RecordingSink : public CaptureSink {
 public:
  bool Open(std::string*) override { return true; }
  bool WriteFrame(const std::uint8_t* rgb, int width, int height, std::uint64_t index,
                  std::string* error) override {
    // A negative failAt never fails. The check comes before the frame is stored, so `frames` holds
    // just those written before the failure.
    if (failAt >= 0 && index == static_cast<std::uint64_t>(failAt)) {
      *error = "disk full";
      return false;
    }
    frames.emplace_back(rgb, rgb + static_cast<std::size_t>(width) * height * 3);
    indices.push_back(index);
    return true;
  }
  bool WriteAudio(const std::int16_t* samples, std::uint32_t frames_, std::string*) override {
    // Two samples, left and right, per sound frame. The parameter's underscore keeps it from
    // hiding the member `frames`.
    sound.insert(sound.end(), samples, samples + frames_ * 2);
    return true;
  }
  bool Finish(std::string*) override { return true; }
  void Abort() override {}
  std::string Where() const override { return "memory"; }

  int failAt = -1;
  std::vector<std::vector<std::uint8_t>> frames;
  std::vector<std::uint64_t> indices;
  std::vector<std::int16_t> sound;
};

// A 2x1 BGRA frame whose pixels tell the frame's number.
void Fill(std::uint8_t* bgra, int n) {
  // The number sits in the first pixel's red byte, so as RGB the frame reads {n, 2, 1, 30, 20,
  // 10}; both 255 alpha bytes are dropped.
  const std::uint8_t pixels[8] = {1, 2, static_cast<std::uint8_t>(n), 255, 10, 20, 30, 255};
  std::memcpy(bgra, pixels, sizeof pixels);
}

TEST(CapturePipeline, FramesArriveInOrderAsRgbWithTheirSound) {
  RecordingSink sink;
  CapturePipeline pipeline(&sink, 2, 1);
  std::string error;
  for (int n = 0; n < 20; ++n) {
    std::uint8_t* buffer = pipeline.FreeBuffer();
    ASSERT_NE(buffer, nullptr);
    Fill(buffer, n);
    ASSERT_TRUE(pipeline.Submit(static_cast<std::uint64_t>(n), {static_cast<std::int16_t>(n), -1}, &error));
  }
  // The sink is filled on the writer's thread, so its vectors are read only after Flush.
  ASSERT_TRUE(pipeline.Flush(&error)) << error;
  ASSERT_EQ(sink.frames.size(), 20u);
  for (int n = 0; n < 20; ++n) {
    EXPECT_EQ(sink.indices[n], static_cast<std::uint64_t>(n));
    EXPECT_EQ(sink.frames[n], (std::vector<std::uint8_t>{static_cast<std::uint8_t>(n), 2, 1, 30, 20, 10}));
    // Each submit carried one stereo pair {n, -1}, so frame n's left sample lies at 2n.
    EXPECT_EQ(sink.sound[2 * n], n);
  }
}

TEST(CapturePipeline, ABufferNotSubmittedIsHandedOutAgain) {
  RecordingSink sink;
  CapturePipeline pipeline(&sink, 2, 1);
  std::uint8_t* first = pipeline.FreeBuffer();
  EXPECT_EQ(pipeline.FreeBuffer(), first);
  std::string error;
  // A new pipeline whose FreeBuffer was never called has no frame to submit.
  EXPECT_FALSE(CapturePipeline(&sink, 2, 1).Submit(0, {}, &error));  // nothing was taken
}

TEST(CapturePipeline, TheSinksFailureStopsTheWritingAndIsReported) {
  RecordingSink sink;
  sink.failAt = 3;
  CapturePipeline pipeline(&sink, 2, 1);
  std::string error;
  bool refused = false;
  // The writer fails on its own thread, so the loop can't tell at which n it will notice: by a
  // null buffer, by a refused Submit, or not before Flush. 50 only bounds it.
  for (int n = 0; n < 50 && !refused; ++n) {
    std::uint8_t* buffer = pipeline.FreeBuffer();
    if (buffer == nullptr) break;  // the failure was seen first here
    Fill(buffer, n);
    refused = !pipeline.Submit(static_cast<std::uint64_t>(n), {0, 0}, &error);
  }
  EXPECT_FALSE(pipeline.Flush(&error));
  EXPECT_EQ(error, "disk full");
  EXPECT_EQ(sink.frames.size(), 3u);  // nothing after the failed frame
  // The failure lasts: even after Flush has reported it, no further buffer is handed out.
  EXPECT_EQ(pipeline.FreeBuffer(), nullptr);
}

}  // namespace
