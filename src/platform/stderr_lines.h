#pragma once
// Every line the program writes on stderr passes through here, so that each
// one begins with "grelbit: ". The show shares stderr with the libraries it
// loads (SDL, Mesa, ALSA, PulseAudio), and its own lines must stand out from
// theirs in a terminal and in a log, and be found by a plain grep.
//
// Texts are cut into lines at their line breaks and each line gets the
// prefix; empty lines are left out, so a text with blank lines in it (a
// report formatted for a dialog) still reads as a run of prefixed lines.
//
// One line may be rewritten in place: the progress line of a capture in a
// terminal ('\r', then the line again). The next ordinary line ends it
// first, so nothing is ever written after it on the same line.
//
// Each call writes its whole text with one write and flushes it, so lines
// from two threads never interleave inside a line.
#include <cstdio>  // on MinGW, the printf flavour its vsnprintf follows
#include <string>

#if defined(__MINGW_PRINTF_FORMAT)
#define GRELBIT_PRINTF_LIKE(formatIndex, firstArgument) __attribute__((format(__MINGW_PRINTF_FORMAT, formatIndex, firstArgument)))
#elif defined(__GNUC__)
#define GRELBIT_PRINTF_LIKE(formatIndex, firstArgument) __attribute__((format(printf, formatIndex, firstArgument)))
#else
#define GRELBIT_PRINTF_LIKE(formatIndex, firstArgument)
#endif

constexpr char StderrPrefix[] = "grelbit: ";

// `text` as the lines written for it: each non-empty line of it after the
// prefix, each ending in '\n'. "" when `text` has no non-empty line (null
// included).
std::string PrefixStderrLines(const char* text);

// Writes PrefixStderrLines(text) on stderr.
void WriteStderrLines(const char* text);

// The same for a printf-style format and its arguments.
void WriteStderrLine(const char* format, ...) GRELBIT_PRINTF_LIKE(1, 2);

// Shows `text` (one line, without a line break) as the line being rewritten:
// '\r', the prefix and the text, with no line break after it. For a
// terminal only: in a file it would leave every version of the line behind.
void RewriteStderrProgressLine(const char* text);

// Ends the line being rewritten, if one is shown, so that what follows
// starts a line of its own.
void EndStderrProgressLine();
