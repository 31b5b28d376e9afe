#pragma once
// The one channel for errors and warnings that reach the user.
//
// Error policy of the program: failures travel as ResultCode values (negative
// means failure) up to the one place that can decide what they mean, the
// engine's start sequence or the start-up code; that place reports them here
// and nowhere else. A report is written to stderr, always, as one line (see
// ReportLine), and shown in a modal dialog when one can be shown. A Warning then returns to the caller; a
// Critical report requests the end of the program with exit status 1, also
// when no dialog could be shown (a failure must never end as a success).
#include <string>

#include "services/result_code.h"

enum ReportKind { Warning = 0, Critical = 1 };

constexpr int ReportTextChars = 1024;    // the formatted report, terminator included
constexpr int ReportMessageChars = 512;  // a message picked by ReportResult

// The exit status a critical report leaves behind. (Kinds other than these two
// show the critical dialog but end nothing.)
constexpr int CriticalExitStatus = 1;

// Formats "File: <file>, line #<line>\n\n<message>", shows it and returns when
// the dialog is gone. A text longer than the buffer is cut at its end.
void ReportError(const char* message, int kind, const char* file, int line);

// Reports the fixed English message of `code` (ResultMessage).
void ReportResult(ResultCode code, int kind, const char* file, int line);

// One more line for stderr, written right after the next report's own line
// (and before its dialog); never part of the dialog. `line` must outlive that
// report. For the cause behind a fixed message and what to try instead.
// Like every stderr line it gets the program's prefix when written.
void SetReportDetail(const char* line);

// The message of a result code; "Generic application error." for every code
// outside the table, 1 included. Never null; the text is static.
const char* ResultMessage(ResultCode code);

// Writes the report text for these arguments into `text` (ReportTextChars
// bytes). Returns the text.
const char* FormatReport(char* text, const char* message, const char* file, int line);

// The report's stderr copy, without the program's prefix: the dialog's banner
// words ("WARNING" or "CRITICAL ERROR"), the report's first line and the
// message with each run of line breaks made one space, so that a log keeps
// the whole report on one line:
//   WARNING: File: OpenGL, line #77: No hardware acceleration detected! This may degrade performance.
std::string ReportLine(int kind, const char* message, const char* file, int line);
