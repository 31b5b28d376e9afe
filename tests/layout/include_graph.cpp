/*
 * Turns the quoted includes of a source tree into a graph of units, lifts it to folders, and finds
 * and prints the circles in either. ReadUnitGraph alone touches the disk; the rest work on the
 * maps it returns, so one circle search serves both graphs. Nodes and circles come out sorted
 * whatever order the directory is walked in, but a unit edge's evidence is the line met first.
 */
#include "include_graph.h"

#include <algorithm>
#include <fstream>
#include <regex>

namespace fs = std::filesystem;

namespace {

// Only the last extension goes: "a/b.test.cpp" gives "a/b.test". The generic form uses '/' on
// every platform, which FolderOf relies on.
std::string UnitOf(const fs::path& relative) {
  fs::path unit = relative;
  unit.replace_extension();
  return unit.generic_string();
}

// A file directly under the root has no slash, so all such units share the folder ".".
std::string FolderOf(const std::string& unit) {
  const std::size_t slash = unit.find('/');
  return slash == std::string::npos ? "." : unit.substr(0, slash);
}

bool IsSource(const fs::path& path) {
  const std::string extension = path.extension().string();
  return extension == ".h" || extension == ".cpp" || extension == ".c";
}

// Tarjan's strongly connected components: `index` numbers nodes in the order
// the depth-first search meets them, `low` is the smallest index reachable
// through the search tree and one edge back into the stack; a node whose low
// equals its own index is the root of a component, which is then popped.
class Components {
 public:
  explicit Components(const UseGraph& graph) : graph_(graph) {
    std::set<std::string> nodes;
    for (const auto& [from, edges] : graph) {
      nodes.insert(from);
      for (const auto& edge : edges) nodes.insert(edge.first);
    }
    for (const std::string& node : nodes) {
      if (index_.count(node) == 0) Visit(node);
    }
    std::sort(circles_.begin(), circles_.end());
  }
  std::vector<std::vector<std::string>> Circles() const { return circles_; }

 private:
  void Visit(const std::string& node) {
    index_[node] = low_[node] = next_++;
    stack_.push_back(node);
    onStack_.insert(node);
    if (auto found = graph_.find(node); found != graph_.end()) {
      for (const auto& edge : found->second) {
        const std::string& to = edge.first;
        if (index_.count(to) == 0) {
          Visit(to);
          low_[node] = std::min(low_[node], low_[to]);
        } else if (onStack_.count(to) != 0) {
          // A node with an index but no longer on the stack belongs to a finished component and
          // must not count. With a -> b and c -> b, b has index 1 and is popped before c gets 2;
          // lowering c to 1 would keep it from being a root.
          low_[node] = std::min(low_[node], index_[to]);
        }
      }
    }
    if (low_[node] != index_[node]) return;
    std::vector<std::string> component;
    std::string member;
    do {
      member = stack_.back();
      stack_.pop_back();
      onStack_.erase(member);
      component.push_back(member);
    } while (member != node);
    if (component.size() > 1) {
      std::sort(component.begin(), component.end());
      circles_.push_back(component);
    }
  }

  const UseGraph& graph_;
  std::map<std::string, int> index_, low_;
  int next_ = 0;
  std::vector<std::string> stack_;
  std::set<std::string> onStack_;
  std::vector<std::vector<std::string>> circles_;
};

}  // namespace

UseGraph ReadUnitGraph(const fs::path& root) {
  static const std::regex include(R"re(^\s*#\s*include\s*"([^"]+)")re");
  UseGraph graph;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root)) {
    if (!entry.is_regular_file() || !IsSource(entry.path())) continue;
    const fs::path relative = entry.path().lexically_relative(root);
    const std::string from = UnitOf(relative);
    std::ifstream in(entry.path());
    std::string line;
    while (std::getline(in, line)) {
      std::smatch match;
      if (!std::regex_search(line, match, include)) continue;
      const fs::path named = match[1].str();
      fs::path target;
      // The root is tried first, so it wins when both places hold the name. Normalising turns
      // "../engine/engine.h" included from app/ into the unit engine/engine, not a second spelling
      // of it.
      if (fs::is_regular_file(root / named)) {
        target = named.lexically_normal();
      } else if (fs::is_regular_file(entry.path().parent_path() / named)) {
        target = (relative.parent_path() / named).lexically_normal();
      } else {
        continue;
      }
      const std::string to = UnitOf(target);
      // emplace leaves an existing edge alone, which keeps the first line as evidence.
      if (to != from) graph[from].emplace(to, IncludeLine{relative.generic_string(), line});
    }
  }
  return graph;
}

UseGraph FolderGraph(const UseGraph& units) {
  UseGraph folders;
  for (const auto& [from, edges] : units) {
    for (const auto& [to, evidence] : edges) {
      const std::string a = FolderOf(from), b = FolderOf(to);
      // Units come in sorted order, so the first crossing unit supplies the evidence.
      if (a != b) folders[a].emplace(b, evidence);
    }
  }
  return folders;
}

std::vector<std::vector<std::string>> FindCircles(const UseGraph& graph) { return Components(graph).Circles(); }

std::string DescribeCircle(const UseGraph& graph, const std::vector<std::string>& circle) {
  const std::set<std::string> members(circle.begin(), circle.end());
  std::string text;
  for (const std::string& from : circle) {
    auto found = graph.find(from);
    // Every member of a circle found in this graph has an outgoing edge, so a name without one
    // comes from elsewhere.
    if (found == graph.end()) continue;
    for (const auto& [to, evidence] : found->second) {
      if (members.count(to) == 0) continue;
      text += from + " -> " + to + " (" + evidence.file + ": " + evidence.line + ")\n";
    }
  }
  return text;
}
