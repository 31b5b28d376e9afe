#pragma once
// The show's read-only resource file system.
//
// Every data file is opened by name along a search path: the `rootpath`
// option's directories (separated by ';'), then "res", then the program's own
// data: "res" beside the program and "../share/grelbit/res" from the
// program's folder, where an installed tree keeps res.vtl. For each directory
// the candidate path is "<directory>\<name>"; an empty first directory means
// the bare name. Each candidate is tried first as a plain host file, then
// through archives (vfs/archive.h): "res\sub\logo.png" is also found as the
// entry logo.png of the nested archive "sub" inside the archive file res.vtl.
//
// Paths use '\' between components; a host file is opened with '/' in its
// place. Host file names are matched exactly first; when that fails, each
// component is matched ignoring ASCII letter case, so data authored on a
// case-insensitive file system ("Circle.PNG") finds "circle.png".
//
// A handle (1..128) names an entry of the open-file table; 0 means none.
// Reads and seeks are bounded by the file's own extent, so a file inside an
// archive behaves like a plain file and never reaches its neighbours.
// Failures are reported by the result alone: 0, false or -1. Paths and search
// path texts longer than 259 characters are not found; they are never cut
// short.
//
// Texts are UTF-8. A path's length is counted in characters as Windows counts
// them, in UTF-16 units (XF_PathLength), on every platform: a folder with a
// name in Chinese or Greek fits as well as one in ASCII, and a search path
// that works on one platform works on the others. The buffers are sized in
// bytes for the longest path in UTF-8.

constexpr int XF_MaxOpenFiles = 128;
constexpr int XF_MaxPath = 260;  // characters, terminator included
// Bytes of a path buffer: a UTF-16 unit takes at most 3 bytes of UTF-8.
constexpr int XF_PathBytes = 3 * (XF_MaxPath - 1) + 1;
constexpr int XF_SearchPathBytes = 3 * XF_PathBytes + 4;  // the whole list, NULs included: the rootpath
                                                           // text and the program's two data folders

// The length of a UTF-8 text in UTF-16 units: 1 for each character, 2 for a
// character beyond U+FFFF. A byte that is not part of valid UTF-8 counts as
// one character.
int XF_PathLength(const char* text);

// Whether `text` is short enough to be a path: fewer than XF_MaxPath
// characters, and fewer than XF_PathBytes bytes.
bool XF_PathFits(const char* text);

// Builds the search path from the `rootpath` option and "res", then, when
// XF_SetProgramFolder named a folder, its "res" and its
// "../share/grelbit/res" (an installed tree: <prefix>/bin beside
// <prefix>/share/grelbit/res.vtl). False when the rootpath text does not fit
// (nothing is then found, rather than silently searching without the folders
// asked for).
bool XF_Init();

// The folder holding the program, for XF_Init: its "res" and then
// "../share/grelbit/res" from it are searched last, so the show finds its
// data whatever the current folder, in its build folder and installed
// anywhere. Null forgets it. An entry that would not fit a path buffer is
// left out, and so is a folder whose name holds ';' (the list's separator):
// false when the folder's own "res" is left out that way, so that the caller
// can say so.
bool XF_SetProgramFolder(const char* folder);

// The search path's entries in order, for messages: entry `index` (0-based)
// or null past the last one searched.
const char* XF_SearchPathEntry(int index);

// Writes where XF_Open looks for `name`, for a "not found" message:
// "'name' was looked for in: res, /opt/show/res (each as a folder and as an
// archive)", with "(too deep: ...)" after a folder where the name's path
// would be too long. Cut short to fit `size` bytes (at least 1), never in the
// middle of a character.
void XF_DescribeSearch(const char* name, char* text, int size);

// Whether any place of the search path is there: a folder of the entry's
// name, or its archive file (the entry with ".vtl"). The current folder, an
// empty entry, always is. False means that no data file can be found at all,
// which deserves a line of its own rather than one "not found" a file.
bool XF_AnySearchPlaceExists();

// Sets the search path from a ';'-separated list. False for a null or
// over-long list (the search path is left unchanged).
bool XF_SetSearchPath(const char* list);

// Where to say what is wrong with an archive file found along the search path
// that cannot be used (empty, cut short, no archive, a folder, unreadable),
// once per file and reason: `report` gets one line such as "the data archive
// 'res.vtl' is empty: no file is read from it". Null (the default) says
// nothing.
void XF_SetProblemReporter(void (*report)(const char* text));

// A handle for `name` along the search path, or 0 (not found, or no free entry).
int XF_Open(const char* name);

// A handle for one candidate path: plain file first, then through archives.
int XF_OpenPath(const char* path);

// False for an invalid or free handle.
bool XF_Close(int handle);

// True only when all `count` bytes were read. count 0, or a read past the end,
// is false and leaves the position unchanged: there are no partial reads.
bool XF_Read(void* destination, unsigned count, int handle);

// Moves to `offset` from the start (offset == size is allowed). False leaves
// the position unchanged.
bool XF_Seek(int handle, unsigned offset);

// Moves to `back` bytes before the end (0 = the end, size = the start).
bool XF_SeekFromEnd(int handle, int back);

// The read position, or 0 for an invalid or free handle.
int XF_Tell(int handle);

// The next byte as a signed 8-bit value (-128..127), or -1 on failure; a byte
// 0xFF therefore also reads as -1.
int XF_ReadByte(int handle);

// Closes every open file and forgets every mounted archive, as at process
// start. For tools and tests that use the file system more than once.
void XF_Shutdown();
