// The process part of platform/host.h in a web page: there are no other
// programs to find or run, so a capture writes PNG frames and a WAV into the
// in-memory file system instead of piping to an encoder. The file system part
// is host_posix.cpp, over emscripten's in-memory file system.
#include "platform/host.h"

#include <emscripten.h>

#include "platform/turn_web.h"

namespace host {

namespace {

double lastTurn = -1.0;  // emscripten_get_now() of the last turn given; -1 before any

}  // namespace

void NoteTurnGiven() { lastTurn = emscripten_get_now(); }

void GiveTurn() {
  const double now = emscripten_get_now();
  if (lastTurn < 0.0) lastTurn = now;  // the run has just begun: a click's own time
  if (now - lastTurn < 50.0) return;
  emscripten_sleep(0);
  NoteTurnGiven();
}

bool HasThreads() { return false; }

void PrepareProcess(int*, char***) {}

// Each stderr line becomes a line of the browser's console: none is rewritten.
bool StderrIsTerminal() { return false; }

std::string FindExecutable(const char*) { return ""; }

void SurviveBrokenPipes() {}

struct ChildProcess::Handles {};

ChildProcess::~ChildProcess() { delete handles_; }

bool ChildProcess::Start(const std::vector<std::string>&, bool) { return false; }

bool ChildProcess::Write(const void*, std::size_t) { return false; }

void ChildProcess::CloseInput() {}

int ChildProcess::Wait(bool (*)()) { return -1; }

void ChildProcess::Kill() {}

}  // namespace host
