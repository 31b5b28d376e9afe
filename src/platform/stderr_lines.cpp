#include "platform/stderr_lines.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <vector>

namespace {

// Whether the last thing written was a progress line without its line break.
// Guarded by the same lock as the writes, so that the line break and the
// line after it go out in that order.
std::mutex g_stderrLock;
bool g_progressShown = false;
std::size_t g_progressLength = 0;  // characters of the line shown, prefix included

void WriteLocked(const std::string& bytes) {
  if (g_progressShown && !bytes.empty()) std::fputc('\n', stderr);
  g_progressShown = false;
  std::fwrite(bytes.data(), 1, bytes.size(), stderr);
  std::fflush(stderr);
}

}  // namespace

std::string PrefixStderrLines(const char* text) {
  std::string lines;
  if (text == nullptr) return lines;
  const char* start = text;
  for (const char* p = text;; ++p) {
    if (*p != '\n' && *p != '\0') continue;
    // A "\r\n" break counts as one: the '\r' is not part of the line.
    const char* end = (p > start && p[-1] == '\r') ? p - 1 : p;
    if (end > start) {
      lines += StderrPrefix;
      lines.append(start, end);
      lines += '\n';
    }
    if (*p == '\0') break;
    start = p + 1;
  }
  return lines;
}

void WriteStderrLines(const char* text) {
  const std::string lines = PrefixStderrLines(text);
  std::lock_guard<std::mutex> hold(g_stderrLock);
  WriteLocked(lines);
}

void WriteStderrLine(const char* format, ...) {
  std::va_list arguments;
  va_start(arguments, format);
  std::va_list again;
  va_copy(again, arguments);
  const int length = std::vsnprintf(nullptr, 0, format, arguments);
  va_end(arguments);
  std::vector<char> text(length > 0 ? static_cast<std::size_t>(length) + 1 : 1, '\0');
  if (length > 0) std::vsnprintf(text.data(), text.size(), format, again);
  va_end(again);
  // A format the C library cannot expand is still a line worth seeing.
  WriteStderrLines(length < 0 ? format : text.data());
}

void RewriteStderrProgressLine(const char* text) {
  std::string line = std::string(StderrPrefix) + (text != nullptr ? text : "");
  std::lock_guard<std::mutex> hold(g_stderrLock);
  const std::size_t length = line.size();
  // Blanks over what a longer line before it left on the screen.
  if (g_progressShown && g_progressLength > length) line.append(g_progressLength - length, ' ');
  line.insert(0, 1, '\r');
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
  g_progressShown = true;
  g_progressLength = length;
}

void EndStderrProgressLine() {
  std::lock_guard<std::mutex> hold(g_stderrLock);
  if (g_progressShown) std::fputc('\n', stderr);
  g_progressShown = false;
  std::fflush(stderr);
}
