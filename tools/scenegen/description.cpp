/*
 * Turns description text into Command records and converts their values on request.
 * ReadDescription loads the file and hands its text to ParseDescription, which sorts the words of
 * each line into keys and values. Values stay text until Command::Number converts them, so a
 * malformed number surfaces only when a command asks for it.
 */
#include "description.h"

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace scenegen {

namespace {

bool IsNumber(const std::string& token) {
  if (token.empty()) return false;
  char* end = nullptr;
  const double value = std::strtod(token.c_str(), &end);
  // The whole token must be used up and finite, so "12px", "nan" and "1e999" count as words.
  return *end == '\0' && std::isfinite(value);
}

}  // namespace

double Command::Number(const std::string& key, double fallback, int n, bool* ok) const {
  auto found = values.find(key);
  if (found == values.end()) return fallback;
  // Too few values fail like a bad number. ok is only ever cleared, so the caller sets it to true
  // first.
  if (n >= static_cast<int>(found->second.size()) || !IsNumber(found->second[n])) {
    *ok = false;
    return fallback;
  }
  return std::strtod(found->second[n].c_str(), nullptr);
}

std::string Command::Word(const std::string& key) const {
  auto found = values.find(key);
  return found == values.end() || found->second.empty() ? std::string() : found->second[0];
}

bool ParseDescription(const std::string& text, std::vector<Command>* commands, std::string* error) {
  std::istringstream in(text);
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    std::istringstream tokens(line);
    Command command;
    command.line = number;
    if (!(tokens >> command.verb) || command.verb[0] == '#') continue;
    if (!(tokens >> command.name)) {
      *error = "line " + std::to_string(number) + ": '" + command.verb + "' without a name";
      return false;
    }
    std::string token, key;
    while (tokens >> token) {
      // A word after a key that already has values starts the next key.
      const bool value = !key.empty() && (IsNumber(token) || command.values[key].empty());
      // In "texture styar.png diffuse 0.8", styar.png fills the empty key, then diffuse starts a
      // new one.
      if (value) {
        command.values[key].push_back(token);
      } else {
        key = token;
        // Creates the entry so that Has finds a key without values; a repeated key keeps its
        // earlier ones.
        command.values[key];
      }
    }
    commands->push_back(command);
  }
  return true;
}

bool ReadDescription(const std::string& path, std::vector<Command>* commands, std::string* error) {
  std::ifstream in(path);
  if (!in) {
    *error = "cannot read";
    return false;
  }
  std::ostringstream text;
  text << in.rdbuf();
  return ParseDescription(text.str(), commands, error);
}

}  // namespace scenegen
