// The viewer core's includes point one way: no file of it reaches, through
// the headers it includes, back to itself. A module is a header with its
// source file (view/commands.h and view/commands.cpp).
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

// The core's folders; of platform/ only the service declarations belong to it.
const char* const core_folders[] = {"control", "image",  "output", "platform",
                                    "prompts", "screen", "view"};

Graph CoreIncludes() {
  namespace fs = std::filesystem;
  const fs::path src = fs::path(TILDOC_SOURCE_DIR) / "src";
  const std::regex include_line(R"(^\s*#\s*include\s+"([^"]+)\.h")");
  Graph graph;
  for (const char* folder : core_folders) {
    for (const fs::directory_entry& entry : fs::directory_iterator(src / folder)) {
      const fs::path& file = entry.path();
      if (file.extension() != ".h" && file.extension() != ".cpp") continue;
      const std::string module = (fs::path(folder) / file.stem()).generic_string();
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
  }
  return graph;
}

TEST(IncludeGraph, TheCoreHasNoCycle) {
  const Graph graph = CoreIncludes();
  ASSERT_TRUE(graph.count("control/main_loop")) << "the core's sources were not found";
  EXPECT_EQ(Joined(FindCycle(graph)), "");
}

// The segment's data sits below everything that acts on it.
TEST(IncludeGraph, ImageIncludesOnlyImageAndPlatform) {
  for (const auto& [module, edges] : CoreIncludes()) {
    if (module.rfind("image/", 0) != 0) continue;
    for (const std::string& included : edges) {
      EXPECT_TRUE(included.rfind("image/", 0) == 0 || included.rfind("platform/", 0) == 0)
          << module << " includes " << included;
    }
  }
}

}  // namespace
}  // namespace tildoc
