// The viewer core's includes point one way: no file of it reaches, through
// the headers it includes, back to itself, and its folders keep their order.
// A module is a header with its source file (core/view/commands.h and
// core/view/commands.cpp).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace tildoc {
namespace {

using Graph = std::map<std::string, std::set<std::string>>;

// One cycle as the modules along it, first repeated at the end; empty if none.
std::vector<std::string> FindCycle(const Graph& graph) {
  enum class Mark { unseen, open, done };
  std::map<std::string, Mark> marks;
  std::vector<std::string> path;
  std::vector<std::string> cycle;
  auto visit = [&](auto& self, const std::string& module) -> bool {
    marks[module] = Mark::open;
    path.push_back(module);
    if (auto edges = graph.find(module); edges != graph.end()) {
      for (const std::string& next : edges->second) {
        if (marks[next] == Mark::open) {
          cycle.assign(std::find(path.begin(), path.end(), next), path.end());
          cycle.push_back(next);
          return true;
        }
        if (marks[next] == Mark::unseen && self(self, next)) return true;
      }
    }
    path.pop_back();
    marks[module] = Mark::done;
    return false;
  };
  for (const auto& [module, edges] : graph) {
    if (marks[module] == Mark::unseen && visit(visit, module)) return cycle;
  }
  return {};
}

std::string Joined(const std::vector<std::string>& modules) {
  std::string text;
  for (const std::string& module : modules) text += (text.empty() ? "" : " -> ") + module;
  return text;
}

TEST(IncludeGraph, FindsACycleWhereThereIsOne) {
  struct Case {
    const char* name;
    Graph graph;
    std::string cycle;
  };
  const Case cases[] = {
      {"none", {{"a", {"b"}}, {"b", {"c"}}, {"c", {}}}, ""},
      {"shared leaf", {{"a", {"b", "c"}}, {"b", {"c"}}, {"c", {}}}, ""},
      {"two modules", {{"a", {"b"}}, {"b", {"a"}}}, "a -> b -> a"},
      {"behind a leaf", {{"a", {"b"}}, {"b", {"c", "d"}}, {"c", {}}, {"d", {"b"}}}, "b -> d -> b"},
      {"three modules", {{"a", {"b"}}, {"b", {"c"}}, {"c", {"a"}}}, "a -> b -> c -> a"},
  };
  for (const Case& c : cases) EXPECT_EQ(Joined(FindCycle(c.graph)), c.cycle) << c.name;
}

// The core's folders from the bottom up: a folder includes only itself and
// the folders before it. The services are declarations the core calls; the
// image is the segment's data, below everything that acts on it; markup is
// the tilde language and the key gate that drawing, prompts and output share.
const char* const core_folders[] = {"services", "image",  "screen", "markup",
                                    "prompts",  "output", "view",   "control"};

// Every module (folder/stem) of the files in src/FOLDER, with the modules it
// includes, named as included ("core/view/draw" for src/core/view/draw.h).
Graph IncludesIn(const std::string& folder) {
  namespace fs = std::filesystem;
  const fs::path src = fs::path(TILDOC_SOURCE_DIR) / "src";
  const std::regex include_line(R"(^\s*#\s*include\s+"([^"]+)\.h")");
  Graph graph;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(src / folder)) {
    const fs::path& file = entry.path();
    if (file.extension() != ".h" && file.extension() != ".cpp") continue;
    const std::string module =
        (fs::relative(file.parent_path(), src) / file.stem()).generic_string();
    std::set<std::string>& edges = graph[module];
    std::ifstream in(file);
    std::string line;
    std::smatch found;
    while (std::getline(in, line)) {
      if (std::regex_search(line, found, include_line) && found[1] != module) {
        edges.insert(found[1]);
      }
    }
  }
  return graph;
}

// The place of a core module's folder in the order, or -1 outside the core.
int CoreRank(const std::string& module) {
  const std::string prefix = "core/";
  if (module.rfind(prefix, 0) != 0) return -1;
  const std::string folder =
      module.substr(prefix.size(), module.find('/', prefix.size()) - prefix.size());
  for (int rank = 0; rank < static_cast<int>(std::size(core_folders)); ++rank) {
    if (folder == core_folders[rank]) return rank;
  }
  return -1;
}

TEST(IncludeGraph, TheCoreHasNoCycle) {
  const Graph graph = IncludesIn("core");
  ASSERT_TRUE(graph.count("core/control/main_loop")) << "the core's sources were not found";
  EXPECT_EQ(Joined(FindCycle(graph)), "");
}

TEST(IncludeGraph, EveryCoreFileIsInAFolderOfTheOrder) {
  for (const auto& [module, edges] : IncludesIn("core")) EXPECT_GE(CoreRank(module), 0) << module;
}

// The core is freestanding: nothing outside it, and no folder above its own.
TEST(IncludeGraph, TheCoreIncludesOnlyItsOwnFoldersDownwards) {
  for (const auto& [module, edges] : IncludesIn("core")) {
    for (const std::string& included : edges) {
      const int rank = CoreRank(included);
      EXPECT_GE(rank, 0) << module << " includes " << included << ", outside the core";
      EXPECT_LE(rank, CoreRank(module))
          << module << " includes " << included << ", a higher folder";
    }
  }
}

// The emulated CPU runs the linked DOS program; it needs nothing of the
// converter that embeds it.
TEST(IncludeGraph, TheEmulatedCpuDoesNotIncludeTheConverter) {
  const Graph graph = IncludesIn("cpu");
  ASSERT_FALSE(graph.empty());
  for (const auto& [module, edges] : graph) {
    for (const std::string& included : edges) {
      EXPECT_NE(included.rfind("convert/", 0), 0U) << module << " includes " << included;
    }
  }
}

}  // namespace
}  // namespace tildoc
