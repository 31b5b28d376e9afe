#pragma once
// The show's command line as a person meets it: the list of options with
// their help text, the version, and a warning for arguments that look like
// options but are none of ours (they are ignored, as every unknown option is).
#include <cstdio>

struct OptionDescription {
  const char* name;     // without the leading '-' or '/'
  const char* value;    // the value's placeholder, or null for a flag
  const char* meaning;  // one line
};

// Every option the show reads, in the order the help lists them.
extern const OptionDescription kShowOptions[];
extern const int kShowOptionCount;

// Tells the option lookup which of the show's options take a value, so that
// a value is never read as an option (SetValueOptions). Called once the
// arguments are stored.
void DeclareValueOptions();

// "1.2.3": the one version of the whole build.
const char* ProgramVersion();

// True for -help, --help, -h (or /help, any letter case) anywhere on the line.
bool HelpRequested();
// True for -version or --version.
bool VersionRequested();
void PrintHelp(std::FILE* out);

// Writes one warning line on stderr for each argument that starts with '-' or
// '/' and is no option of ours, skipping the values of the options that take
// one. Returns how many were warned about.
int WarnUnknownOptions();
