#pragma once
// Command-line options: "-name" or "/name" in any letter case, values in the
// arguments right after the option. The argument vector is the one the
// process received; it is stored once at start-up and never copied.
//
// Indices are 8-bit: 1..255 name an argument, 0 means "not found". Arguments
// beyond index 255 cannot be named and are never searched.

// Stores the process's argument vector; argv must outlive every lookup.
void SetOptionArguments(int argc, const char* const* argv);

// Index of the first argument that is the option `name`, or 0. The last
// `valueCount` arguments are not searched, so a found option's values are
// always there: the first value is at index + 1.
unsigned char FindOption(const char* name, unsigned char valueCount);

// The argument at `index`, or null when the index is not below the count.
const char* GetOptionArg(unsigned char index);
