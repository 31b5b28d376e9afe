#pragma once
// Command-line options: "-name" or "/name" in any letter case, values in the
// arguments right after the option. The argument vector is the one the
// process received; it is stored once at start-up and never copied.
//
// Indices name arguments from 1 up to the count; 0 means "not found".
//
// An argument that is the value of an option taking one (see
// SetValueOptions) is never itself an option, whatever it looks like: in
// `-capture /frames` or `-rootpath -data`, "/frames" and "-data" are values.

// Stores the process's argument vector; argv must outlive every lookup.
void SetOptionArguments(int argc, const char* const* argv);

// The names of the options that take a value (`count` of them; the list must
// outlive every lookup): the argument after each is skipped by FindOption.
// Without a list, every argument may be an option.
void SetValueOptions(const char* const* names, int count);

// Index of the first argument that is the option `name`, or 0. The last
// `valueCount` arguments are not searched, so a found option's values are
// always there: the first value is at index + 1.
int FindOption(const char* name, int valueCount);

// The argument at `index`, or null when the index is not below the count
// (or negative).
const char* GetOptionArg(int index);
