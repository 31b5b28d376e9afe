#pragma once
// The few things the shell and the tools need from the host's file system and
// process table beyond standard C++: folders, files named in UTF-8, finding a
// program along PATH and running it with its input piped from us. One
// implementation for POSIX systems (host_posix.cpp), one for Windows
// (host_win32.cpp), where names go through the wide-character API so that
// folders and files outside ASCII open on every version.
//
// Paths are UTF-8 strings; both '/' and (on Windows) '\' separate folders.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace host {

// Called first in main. On Windows: a program without a console of its own
// (the show) attaches to the console it was started from, when there is one,
// so that --help and error lines appear there; and the arguments are
// replaced by the command line in UTF-8, so that folders and files outside
// ASCII can be named. On POSIX systems, a standard stream the program was
// started without (stdin, stdout or stderr closed) is opened on /dev/null, so
// that no file opened later takes its number: stdout read-only, so that what
// is printed there fails as it would on the closed stream (FinishOutput).
void PrepareProcess(int* argc, char*** argv);

// '/', and on Windows '\' as well.
bool IsSeparator(char c);
// A path as the user reads it in a message: with the platform's separator
// ('\' on Windows, where '/' is accepted but never shown).
std::string DisplayPath(const std::string& path);
bool IsDirectory(const std::string& path);
// Makes one folder; false when it could not be made (errno tells why).
bool MakeDirectory(const std::string& path);
// std::fopen for a UTF-8 name; null on failure, with errno set.
std::FILE* OpenFile(const std::string& path, const char* mode);
bool RemoveFile(const std::string& path);
// The path of the executable `name` (without ".exe") along PATH, or "".
std::string FindExecutable(const char* name);

// What a path names, following symbolic links.
enum class PathKind { Missing, File, Directory, Other };
// Missing, with errno set to the reason, when it cannot be looked at; Other
// for a device, pipe or socket.
PathKind KindOfPath(const std::string& path);
// The names in `folder`, without "." and "..", in no particular order. False,
// with errno set and `names` untouched, when it cannot be read.
bool ListFolder(const std::string& folder, std::vector<std::string>* names);
// Removes a file, or a folder with everything below it; a symbolic link is
// removed, never followed. False when something remained.
bool RemoveTree(const std::string& path);
// Makes a folder named `prefix` and six more characters, new at the time it
// is made, with the permissions MakeDirectory gives; its path goes to
// `made`. False, with errno set, when none could be made.
bool MakeUniqueDirectory(const std::string& prefix, std::string* made);
// Renames `from` to `to` as one step where the system allows it: a file
// replaces a file already there, a folder replaces an empty folder. False,
// with errno set, when it did not happen.
bool Rename(const std::string& from, const std::string& to);

// Opens `path` for writing a regular file: made when missing, emptied when
// there. Never through a symbolic link, and never a device, pipe or socket
// (a pipe without a reader would otherwise hold the open for ever). Null,
// with `reason` saying why, when it cannot be opened so.
std::FILE* CreateRegularFile(const std::string& path, std::string* reason);
// Writes a whole file as one step: the bytes go to a new file made
// exclusively beside `path` ("NAME.tmp-XXXXXX"), which then replaces `path`
// (a symbolic link at `path` is replaced, its target left alone). A `path`
// that is a folder, device, pipe or socket is refused and never touched; on
// any failure `path` stays as it was and the new file is removed. False with
// `reason` saying why.
bool WriteFileAtomically(const std::string& path, const void* bytes, std::size_t count, std::string* reason);

// Reads a whole regular file of at most `limit` bytes into `bytes`. A
// folder, device, pipe or socket is refused before anything is read (a
// device such as /dev/zero never ends), and so is a file that is or grows
// larger than `limit`. False with `reason` saying why.
bool ReadWholeFile(const std::string& path, std::uint64_t limit, std::vector<std::uint8_t>* bytes,
                   std::string* reason);

// Standard output, checked: what a program prints is its result, and a run
// whose result could not be written (a full disk, a closed stdout, a reader
// gone) has failed. OutputFailed says whether a write to stdout has failed so
// far, so that a long listing stops at the first one. FlushOutput ends the
// output: it flushes stdout and returns "" when everything printed reached
// it, else the reason ("No space left on device"). FinishOutput, for the
// tools, also writes "PROGRAM: cannot write the output: REASON" on stderr
// then and returns 1 (a failing `status` stays as it is); otherwise it
// returns `status`.
bool OutputFailed();
std::string FlushOutput();
int FinishOutput(const char* program, int status);

// Whether stderr is a terminal (a console on Windows), where a line can be
// rewritten in place; false for a file or a pipe.
bool StderrIsTerminal();

// Lets the program's surroundings run during a long stretch of work: in a
// web page the browser gets its turn (its events, its sound, its painting)
// once the program has held it for about 50 ms. Elsewhere nothing happens:
// the system shares the processor by itself.
void GiveTurn();

// Whether work can be handed to threads of the program's own (std::thread,
// std::async). A web page without shared memory has none: such work is
// done where its result is taken instead.
bool HasThreads();

// From now on, a child that stops reading our pipe makes Write fail instead
// of ending this process (SIGPIPE on POSIX systems).
void SurviveBrokenPipes();

// A program run without a shell, with our arguments as they are.
class ChildProcess {
 public:
  ChildProcess() = default;
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;
  ~ChildProcess();  // closes the input and waits

  // args[0] is the program's path. With `pipeInput`, its standard input is a
  // pipe that Write feeds; otherwise it reads nothing. False when it could
  // not be started.
  bool Start(const std::vector<std::string>& args, bool pipeInput);
  // Writes all bytes to its input; false once it stopped reading.
  bool Write(const void* bytes, std::size_t count);
  // Closes its input (end of stream).
  void CloseInput();
  // Closes the input, waits for the end and returns the exit status, or -1
  // when it did not end normally or was never started. With `stop`, asked
  // every few hundredths of a second: once it answers true the program is
  // ended (Kill) and -1 returned.
  int Wait(bool (*stop)() = nullptr);
  // Ends the program at once (a writer blocked on its full input then fails);
  // Wait still collects it.
  void Kill();

 private:
  struct Handles;
  Handles* handles_ = nullptr;
};

}  // namespace host
