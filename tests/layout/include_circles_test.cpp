// No two files and no two folders of src/ use each other: each can be read
// and changed with only what it uses in view. The reader of the include lines
// is tried first on small trees with known circles.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "include_graph.h"

namespace fs = std::filesystem;

namespace {

using Circles = std::vector<std::vector<std::string>>;

// Turns include lines into a graph of who uses whom and fails on any circle in it. ReadUnitGraph
// reads a source folder into units, a header and its source sharing one name without extension;
// FolderGraph reduces that graph to folders, and FindCircles works on either. Small trees written
// to disk by SourceTree check these functions against known answers, and SourceTreeTest then
// applies them to the program's own sources.
struct TreeCase {
  const char* name;
  std::map<std::string, std::string> files;  // path -> text
  // Compared element by element, so the order of the circles and of the names within each must
  // match what FindCircles returns.
  Circles unitCircles;
  Circles folderCircles;
};

// A fresh folder holding `files`, removed at the end of the test.
class SourceTree {
 public:
  explicit SourceTree(const std::map<std::string, std::string>& files) {
    std::string pattern = (fs::temp_directory_path() / "include-graph-XXXXXX").string();
    // A constructor cannot use ASSERT, so a failure leaves root_ empty and the test checks Root()
    // before reading the tree.
    if (mkdtemp(pattern.data()) == nullptr) return;
    root_ = pattern;
    for (const auto& [path, text] : files) {
      fs::create_directories((root_ / path).parent_path());
      std::ofstream(root_ / path) << text;
    }
  }
  ~SourceTree() {
    std::error_code ignored;
    // The error_code form does not throw on a file system error, which in a destructor would end
    // the program. The check for an empty root skips a folder that was never made.
    if (!root_.empty()) fs::remove_all(root_, ignored);
  }
  const fs::path& Root() const { return root_; }

 private:
  fs::path root_;
};

TEST(IncludeGraph, FindsTheCirclesOfSmallTrees) {
  const std::vector<TreeCase> cases = {
      {"a source and its own header are one unit",
       {{"x/a.h", "#pragma once\n"}, {"x/a.cpp", "#include \"x/a.h\"\n"}},
       {},
       {}},
      {"one-way use", {{"x/a.cpp", "#include \"x/b.h\"\n"}, {"x/b.h", "#include \"y/c.h\"\n"}, {"y/c.h", ""}}, {}, {}},
      {"two units using each other through their sources",
       {{"x/a.h", ""},
        {"x/a.cpp", "#include \"x/a.h\"\n#include \"x/b.h\"\n"},
        {"x/b.h", ""},
        {"x/b.cpp", "#include \"x/b.h\"\n#include \"x/a.h\"\n"}},
       {{"x/a", "x/b"}},
       {}},
      {"a circle of three headers, and one unit beside it",
       {{"x/a.h", "#include \"x/b.h\"\n"},
        {"x/b.h", "#include \"y/c.h\"\n"},
        {"y/c.h", "  #  include \"x/a.h\"  // spaced\n"},
        {"y/d.cpp", "#include \"y/c.h\"\n"}},
       {{"x/a", "x/b", "y/c"}},
       {{"x", "y"}}},
      {"includes named from the including file's folder",
       {{"x/a.cpp", "#include \"b.h\"\n"}, {"x/b.h", ""}, {"x/b.cpp", "#include \"a.h\"\n"}, {"x/a.h", ""}},
       {{"x/a", "x/b"}},
       {}},
      {"folders using each other through different files",
       {{"x/a.cpp", "#include \"y/b.h\"\n"}, {"y/b.h", ""}, {"y/c.cpp", "#include \"x/d.h\"\n"}, {"x/d.h", ""}},
       {},
       {{"x", "y"}}},
      {"library, system and missing headers are not part of the graph",
       {{"x/a.cpp", "#include <x/b.h>\n#include \"gone.h\"\n#include \"x/b.h\"\n"},
        {"x/b.h", "#include <vector>\n// #include \"x/a.h\" said in a comment\n"}},
       {},
       {}},
  };
  for (const TreeCase& c : cases) {
    SCOPED_TRACE(c.name);
    SourceTree tree(c.files);
    ASSERT_FALSE(tree.Root().empty());
    const UseGraph units = ReadUnitGraph(tree.Root());
    EXPECT_EQ(FindCircles(units), c.unitCircles);
    // Folder circles do not follow from unit circles: x/a using y/b and y/c using x/d closes x and
    // y but no units, while x/a and x/b using each other stay within one folder.
    EXPECT_EQ(FindCircles(FolderGraph(units)), c.folderCircles);
  }
}

TEST(IncludeGraph, DescribesACircleByItsIncludeLines) {
  SourceTree tree({{"x/a.cpp", "#include \"x/b.h\"\n"}, {"x/b.h", "#include \"x/a.h\"\n"}, {"x/a.h", ""}});
  const UseGraph units = ReadUnitGraph(tree.Root());
  const Circles circles = FindCircles(units);
  // Has to stop the test, because circles[0] is read next.
  ASSERT_EQ(circles.size(), 1u);
  // One line for each step of the circle, naming the file that holds the include: the first step
  // comes from x/a.cpp, as x/a.h is empty.
  EXPECT_EQ(DescribeCircle(units, circles[0]),
            "x/a -> x/b (x/a.cpp: #include \"x/b.h\")\n"
            "x/b -> x/a (x/b.h: #include \"x/a.h\")\n");
}

class SourceTreeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    units_ = ReadUnitGraph(GRELBIT_SOURCE_DIR);
    // The shell holds the engine: a graph without that edge was not read
    // from the show's sources.
    ASSERT_EQ(units_.count("app/shell"), 1u) << "no sources read from " << GRELBIT_SOURCE_DIR;
    // operator[] adds an empty entry when "app" is absent, so the count is 0 and the assertion
    // fails in the ordinary way.
    ASSERT_EQ(FolderGraph(units_)["app"].count("engine"), 1u);
  }
  UseGraph units_;
};

TEST_F(SourceTreeTest, NoTwoFilesUseEachOther) {
  for (const auto& circle : FindCircles(units_)) {
    // ADD_FAILURE lets the loop go on, so one run reports every circle found.
    ADD_FAILURE() << "files in a circle:\n" << DescribeCircle(units_, circle);
  }
}

TEST_F(SourceTreeTest, NoTwoFoldersUseEachOther) {
  const UseGraph folders = FolderGraph(units_);
  for (const auto& circle : FindCircles(folders)) {
    // The circle holds folder names, so it is described from the folder graph and not from units_.
    ADD_FAILURE() << "folders in a circle:\n" << DescribeCircle(folders, circle);
  }
}

}  // namespace
