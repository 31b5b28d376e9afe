#pragma once
// The scene description read by scenegen: a text file of commands, one per
// line, each `command name key values... key values...`. A key is a word; its
// values are the numbers after it, or the one word right after it (a file
// name). `#` starts a comment line. Example:
//   scene styar.3ds segment 0 110
//   material Facets texture styar.png diffuse 0.8 0.8 0.8
#include <map>
#include <string>
#include <vector>

namespace scenegen {

struct Command {
  int line = 0;
  std::string verb;  // scene, material, star, spin, ...
  std::string name;
  std::map<std::string, std::vector<std::string>> values;

  bool Has(const std::string& key) const { return values.count(key) != 0; }
  // The key's n-th value as a number (`fallback` when absent); a value that
  // is not a number makes `ok` false.
  double Number(const std::string& key, double fallback, int n, bool* ok) const;
  std::string Word(const std::string& key) const;  // empty when absent
};

// Parses every command of `text`. False with "line N: reason" in `error`
// for a line without a name.
bool ParseDescription(const std::string& text, std::vector<Command>* commands, std::string* error);
// Reads the file and parses it; false also for an unreadable file.
bool ReadDescription(const std::string& path, std::vector<Command>* commands, std::string* error);

}  // namespace scenegen
