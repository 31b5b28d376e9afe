#pragma once
// Hands captured frames and their sound to a CaptureSink on a thread of its
// own, so that converting, encoding and writing overlap with drawing the
// next frames.
//
// Frames come as GL reads them fastest: BGRA, 4 bytes a pixel, bottom row
// first; the writer turns each into the sink's RGB. A few buffers circulate:
// when all of them are queued, taking a free one waits for the writer (that
// wait is timed apart from the rest).
//
// Until Flush, the sink is used only by the writer thread. Its first failure
// stops the writing; every later call returns false with that reason.
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/capture_output.h"

class CapturePipeline {
 public:
  // `stop`, when given, is asked while waiting for the writer: once it
  // answers true, FreeBuffer returns null and Flush fails ("interrupted").
  CapturePipeline(CaptureSink* sink, int width, int height, bool (*stop)() = nullptr);
  ~CapturePipeline();  // stops the writer; frames still queued are dropped

  // A buffer of width x height BGRA pixels for the next frame, or null once
  // the sink has failed. Until it is submitted, the same buffer is handed
  // out again (a frame that is left out gives its buffer back that way).
  std::uint8_t* FreeBuffer();
  // Queues the buffer last handed out, with the frame's interleaved stereo
  // samples. False with the reason once the sink has failed.
  bool Submit(std::uint64_t index, std::vector<std::int16_t> samples, std::string* error);
  // Waits until every queued frame is written; false with the first failure.
  bool Flush(std::string* error);

  double WriterSeconds() const;  // the writer's time converting and in the sink
  double WaitSeconds() const { return waitSeconds_; }  // the caller's time waiting for a buffer

 private:
  struct Job {
    std::vector<std::uint8_t>* pixels;
    std::uint64_t index;
    std::vector<std::int16_t> samples;
  };
  void Write();
  template <typename Ready>
  bool WaitUntil(std::unique_lock<std::mutex>* guard, Ready ready);

  CaptureSink* sink_;
  int width_, height_;
  bool (*stop_)();
  std::vector<std::vector<std::uint8_t>> buffers_;
  std::vector<std::vector<std::uint8_t>*> free_;
  std::vector<std::uint8_t>* held_ = nullptr;
  std::deque<Job> queue_;
  std::string error_;
  bool failed_ = false;
  bool stopping_ = false;
  bool stopped_ = false;  // a wait was given up on `stop_`
  bool busy_ = false;
  double writerSeconds_ = 0.0;
  double waitSeconds_ = 0.0;
  mutable std::mutex lock_;
  std::condition_variable changed_;
  std::thread writer_;
};
