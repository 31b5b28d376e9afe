/*
 * Runs a CaptureSink on a writer thread while the caller fills the next pixel buffer. A buffer
 * moves from free_ to held_ in FreeBuffer, into queue_ in Submit, and back to free_ once Write has
 * converted and written it. lock_ guards these lists and the state flags, and changed_ wakes
 * whichever side is waiting. The caller alternates FreeBuffer and Submit, then calls Flush before
 * using the sink itself.
 */
#include "app/capture_pipeline.h"

#include <chrono>
#include <utility>

namespace {

constexpr int BufferCount = 3;  // one being read into, one queued, one being written

double Now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// BGRA rows to RGB rows, in the same (bottom-up) order.
void BgraToRgb(const std::uint8_t* bgra, std::size_t pixels, std::uint8_t* rgb) {
  for (std::size_t i = 0; i < pixels; ++i, bgra += 4, rgb += 3) {
    rgb[0] = bgra[2];
    rgb[1] = bgra[1];
    rgb[2] = bgra[0];
  }
}

}  // namespace

CapturePipeline::CapturePipeline(CaptureSink* sink, int width, int height, bool (*stop)())
    : sink_(sink), width_(width), height_(height), stop_(stop) {
  // Four bytes a pixel: 640x480 takes 1,228,800 bytes for each buffer.
  const std::size_t bytes = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4;
  // Sized once, before any address is taken: free_, held_ and the jobs point into this vector, so
  // growing it later would leave them dangling.
  buffers_.resize(BufferCount);
  for (auto& buffer : buffers_) {
    buffer.resize(bytes);
    free_.push_back(&buffer);
  }
  // Started last, because Write uses the members set up above as soon as it runs.
  writer_ = std::thread([this] { Write(); });
}

CapturePipeline::~CapturePipeline() {
  {
    std::lock_guard<std::mutex> guard(lock_);
    stopping_ = true;
    // Drops the waiting jobs; a frame already in the sink is still finished before join returns.
    queue_.clear();
  }
  changed_.notify_all();
  writer_.join();
}

std::uint8_t* CapturePipeline::FreeBuffer() {
  std::unique_lock<std::mutex> guard(lock_);
  if (failed_) return nullptr;
  if (held_ == nullptr) {
    const double begin = Now();
    const bool ready = WaitUntil(&guard, [this] { return !free_.empty() || failed_; });
    waitSeconds_ += Now() - begin;
    if (!ready || failed_) return nullptr;
    // held_ survives until Submit, so a second call without one skips the wait and returns the
    // same memory.
    held_ = free_.back();
    free_.pop_back();
  }
  return held_->data();
}

bool CapturePipeline::Submit(std::uint64_t index, std::vector<std::int16_t> samples, std::string* error) {
  {
    std::lock_guard<std::mutex> guard(lock_);
    if (failed_ || held_ == nullptr) {
      *error = failed_ ? error_ : stopped_ ? "interrupted before the show ended" : "no frame to write";
      return false;
    }
    queue_.push_back(Job{held_, index, std::move(samples)});
    held_ = nullptr;
  }
  changed_.notify_all();
  return true;
}

bool CapturePipeline::Flush(std::string* error) {
  std::unique_lock<std::mutex> guard(lock_);
  // Both conditions are needed: the queue is already empty while its last frame is still being
  // written. A buffer held but not submitted is not waited for.
  if (!WaitUntil(&guard, [this] { return (queue_.empty() && !busy_) || failed_; })) {
    *error = "interrupted before the show ended";
    return false;
  }
  if (failed_) *error = error_;
  return !failed_;
}

// A writer stuck on a stalled output never changes anything: the wait looks
// at `stop_` every tenth of a second so that an interrupt still ends it.
template <typename Ready>
bool CapturePipeline::WaitUntil(std::unique_lock<std::mutex>* guard, Ready ready) {
  // The condition is tested before `stop_`, so a buffer that is ready wins over an interrupt. The
  // mutex is held while `stop_` runs.
  while (!changed_.wait_for(*guard, std::chrono::milliseconds(100), ready)) {
    if (stop_ != nullptr && stop_()) {
      stopped_ = true;
      return false;
    }
  }
  return true;
}

double CapturePipeline::WriterSeconds() const {
  std::lock_guard<std::mutex> guard(lock_);
  return writerSeconds_;
}

void CapturePipeline::Write() {
  std::vector<std::uint8_t> rgb(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_) * 3);
  for (;;) {
    Job job;
    {
      std::unique_lock<std::mutex> guard(lock_);
      changed_.wait(guard, [this] { return !queue_.empty() || stopping_; });
      if (stopping_) return;
      job = std::move(queue_.front());
      queue_.pop_front();
      // Set under the same lock as the pop, so Flush cannot see an empty queue and an idle writer
      // between the two.
      busy_ = true;
    }
    const double begin = Now();
    // Conversion and sink calls run without the lock, so the caller can submit meanwhile.
    BgraToRgb(job.pixels->data(), static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_), rgb.data());
    std::string error;
    // A failed picture skips its sound. Samples are interleaved stereo, so 2940 values make 1470
    // audio frames.
    bool ok = sink_->WriteFrame(rgb.data(), width_, height_, job.index, &error) &&
              sink_->WriteAudio(job.samples.data(), static_cast<std::uint32_t>(job.samples.size() / 2), &error);
    {
      std::lock_guard<std::mutex> guard(lock_);
      writerSeconds_ += Now() - begin;
      free_.push_back(job.pixels);
      busy_ = false;
      if (!ok && !failed_) {
        failed_ = true;
        error_ = error;
        // The dropped jobs' buffers do not return to free_; nobody waits for them, since
        // FreeBuffer gives null once failed_ is set.
        queue_.clear();
      }
    }
    changed_.notify_all();
  }
}
