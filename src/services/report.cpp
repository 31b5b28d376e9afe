// Reports: the fixed message table, the report format and the two dialogs.
// The dialog is modal and blocks the thread; events that arrive meanwhile stay
// queued and reach the window procedure after it is dismissed.
#include "services/report.h"

#include <cstdio>
#include <cstring>

#include "platform/stderr_lines.h"
#include "platform/system.h"

namespace {

struct CodeMessage {
  ResultCode code;
  const char* message;
};

// Searched from the top, so the first match wins: DISP_CHANGE_SUCCESSFUL is 0 like S_OK and gets
// the S_OK text, while DISP_CHANGE_RESTART (1) has no row and falls to the generic message.
constexpr CodeMessage kMessages[] = {
    {S_OK, "This should never happen!\nError code is 'OK'."},
    {RESULT_FILE_NOT_FOUND, "File not found."},
    {E_FAIL, "Execution failed."},
    {E_UNEXPECTED, "An unexpected error occurred."},
    {E_OUTOFMEMORY, "There's not enough memory available."},
    {E_INVALIDARG, "One or more of the arguments passed in is invalid."},
    {ResultNoPixelFormat, "OpenGL: Cannot find desired pixel format."},
    {ResultPixelFormatNotSet, "OpenGL: Cannot set pixel format."},
    {ResultContextNotCreated, "OpenGL: Cannot create context."},
    {ResultContextNotCurrent, "OpenGL: Cannot make context current."},
    {DISP_CHANGE_FAILED, "The display driver failed the specified graphics mode."},
    {DISP_CHANGE_BADMODE, "The graphics mode is not supported."},
    {DISP_CHANGE_NOTUPDATED, "Windows NT: Unable to write settings to the registry."},
    {DISP_CHANGE_BADFLAGS, "An invalid set of flags was passed in."},
    {DISP_CHANGE_BADPARAM,
     "An invalid parameter was passed in. This can include an invalid flag or combination of flags."},
};

// The process-wide buffers of the report channel; reports do not nest.
char g_reportText[ReportTextChars];
// Kept apart from g_reportText because ReportResult passes this text as the message that
// FormatReport prints into g_reportText, and snprintf must not read from the buffer it writes.
char g_messageText[ReportMessageChars];
const char* g_detail = nullptr;  // one line for the next report only

}  // namespace

const char* ResultMessage(ResultCode code) {
  for (const CodeMessage& entry : kMessages) {
    if (entry.code == code) return entry.message;
  }
  return "Generic application error.";
}

const char* FormatReport(char* text, const char* message, const char* file, int line) {
  // File and line come first, so a long message is what gets cut; snprintf still ends the text
  // with a terminator.
  std::snprintf(text, ReportTextChars, "File: %s, line #%d\n\n%s", file != nullptr ? file : "",
                line, message != nullptr ? message : "");
  return text;
}

std::string ReportLine(int kind, const char* message, const char* file, int line) {
  std::string text = kind == Warning ? "WARNING: " : "CRITICAL ERROR: ";
  text += "File: ";
  text += file != nullptr ? file : "";
  text += ", line #" + std::to_string(line) + ":";
  // Line breaks only set this flag, and the space is added with the next ordinary character:
  // "A\r\n\nB" comes out as ": A B", and trailing breaks leave no space behind.
  bool breakPending = true;  // a space before the message's first word
  for (const char* c = message != nullptr ? message : ""; *c != '\0'; ++c) {
    if (*c == '\n' || *c == '\r') {
      breakPending = true;
      continue;
    }
    if (breakPending) text += ' ';
    breakPending = false;
    text += *c;
  }
  return text;
}

void ReportError(const char* message, int kind, const char* file, int line) {
  FormatReport(g_reportText, message, file, line);
  // Written before the dialog, which blocks, so the log has the report while the dialog is still
  // open.
  WriteStderrLines(ReportLine(kind, message, file, line).c_str());
  if (g_detail != nullptr) WriteStderrLines(g_detail);
  // Dropped before the dialog opens, so a later report cannot repeat the line or read it after its
  // lifetime has ended.
  g_detail = nullptr;
  sys::ShowCursor(true);
  sys::ShowReportDialog(kind == Warning ? sys::DialogKind::Warning : sys::DialogKind::Critical,
                        g_reportText);
  sys::ShowCursor(false);
  // The quit is only posted: ReportError still returns, so callers must be ready to go on after a
  // critical report too.
  if (kind == Critical) sys::PostQuitMessage(CriticalExitStatus);
}

void SetReportDetail(const char* line) { g_detail = line; }

void ReportResult(ResultCode code, int kind, const char* file, int line) {
  std::snprintf(g_messageText, sizeof g_messageText, "%s", ResultMessage(code));
  ReportError(g_messageText, kind, file, line);
}
