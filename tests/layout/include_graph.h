#pragma once
// Which parts of a source tree use which, as its `#include "..."` lines say,
// and the circles in that use.
//
// A unit is a file without its extension ("app/shell" for app/shell.cpp and
// app/shell.h), so that a source file and its own header count as one. A
// folder is a unit's first path component ("app"). An include names a file
// of the tree from the tree's root ("engine/engine.h") or from the including
// file's folder; any other include (a library's, a generated file's) is not
// part of the graph.
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

// One edge's evidence: the first include line that made it.
struct IncludeLine {
  std::string file;  // the including file, relative to the root
  std::string line;  // the line as written
};

// from -> to -> the line that made the edge. No edge from a node to itself.
using UseGraph = std::map<std::string, std::map<std::string, IncludeLine>>;

// Reads every .h, .cpp and .c file under `root`. Files that cannot be read
// contribute no edges.
UseGraph ReadUnitGraph(const std::filesystem::path& root);

// The same uses, between folders: one edge for every unit edge that crosses
// from one folder into another.
UseGraph FolderGraph(const UseGraph& units);

// The circles of a graph: its strongly connected components of two or more
// nodes, each sorted, in sorted order. Empty when the use runs one way.
std::vector<std::vector<std::string>> FindCircles(const UseGraph& graph);

// "a -> b (a.cpp: #include "b.h")" for every edge inside the circle, one a line.
std::string DescribeCircle(const UseGraph& graph, const std::vector<std::string>& circle);
