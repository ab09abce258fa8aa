// Reads the call graphs that g++ -fcallgraph-info=su writes beside each object
// and prints the deepest call chain from a root function with its stack use.
// Fails when a function's stack use is unbounded, a call chain can recurse, a
// callee has no figure, or the deepest chain is over the limit.
//
//   stack_depth ROOT LIMIT FILE...   (a .ci file, or an object whose .ci
//                                     lies beside it)
#include <cstdio>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Function {
  std::string name;  // as the source spells it
  long own = -1;     // bytes of its own frame, -1 until a definition is seen
  bool bounded = true;
  std::vector<std::string> callees;
  bool indirect = false;  // calls through a pointer
};

constexpr const char* indirect_placeholder = "__indirect_call";

std::map<std::string, Function> functions;

// The quoted value after `key: "` in a line of the graph, unescaped.
std::optional<std::string> Field(const std::string& line, const std::string& key) {
  size_t at = line.find(key + ": \"");
  if (at == std::string::npos) return std::nullopt;
  std::string value;
  for (at += key.size() + 3; at < line.size() && line[at] != '"'; ++at) {
    if (line[at] == '\\' && at + 1 < line.size()) {
      ++at;
      value.push_back(line[at] == 'n' ? '\n' : line[at]);
    } else {
      value.push_back(line[at]);
    }
  }
  return value;
}

// "... \nN bytes (static)" at the end of a defined function's label.
void ReadUsage(const std::string& label, Function& function) {
  const size_t line = label.rfind('\n');
  if (line == std::string::npos) return;
  const std::string last = label.substr(line + 1);
  const size_t unit = last.find(" bytes (");
  if (unit == std::string::npos || unit == 0 || last.find_first_not_of("0123456789") != unit) {
    return;
  }
  function.own = std::stol(last.substr(0, unit));
  function.bounded = last.substr(unit + 8) != "dynamic)";
}

bool Read(const std::string& path) {
  std::ifstream in(path);
  if (!in) {
    std::fprintf(stderr, "stack_depth: cannot read %s\n", path.c_str());
    return false;
  }
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("node:", 0) == 0) {
      const std::optional<std::string> title = Field(line, "title");
      const std::optional<std::string> label = Field(line, "label");
      if (!title || !label) continue;
      Function& function = functions[*title];
      function.name = label->substr(0, label->find('\n'));
      ReadUsage(*label, function);
    } else if (line.rfind("edge:", 0) == 0) {
      const std::optional<std::string> source = Field(line, "sourcename");
      const std::optional<std::string> target = Field(line, "targetname");
      if (!source || !target) continue;
      Function& caller = functions[*source];
      if (*target == indirect_placeholder) {
        caller.indirect = true;
      } else {
        caller.callees.push_back(*target);
      }
    }
  }
  return true;
}

struct Depth {
  long bytes = 0;
  std::vector<std::string> chain;
};

// Deepest chain from a function over direct calls; an indirect call is taken
// to reach the deepest function of the program (counted without its own
// indirect calls, which the program does not nest).
class Walker {
 public:
  explicit Walker(long indirect_cost) : indirect_cost_(indirect_cost) {}

  std::optional<Depth> From(const std::string& title, bool follow_indirect) {
    auto& memo = follow_indirect ? with_indirect_ : without_indirect_;
    if (auto found = memo.find(title); found != memo.end()) return found->second;
    auto found = functions.find(title);
    if (found == functions.end() || found->second.own < 0) {
      std::fprintf(stderr, "stack_depth: no stack figure for %s\n", title.c_str());
      return std::nullopt;
    }
    const Function& function = found->second;
    if (!function.bounded) {
      std::fprintf(stderr, "stack_depth: %s uses an unbounded stack\n", function.name.c_str());
      return std::nullopt;
    }
    if (!on_path_.insert(title).second) {
      std::fprintf(stderr, "stack_depth: %s can call itself\n", function.name.c_str());
      return std::nullopt;
    }
    Depth deepest;
    if (follow_indirect && function.indirect) {
      deepest.bytes = indirect_cost_;
      deepest.chain = {"(a call through a pointer)"};
    }
    for (const std::string& callee : function.callees) {
      std::optional<Depth> depth = From(callee, follow_indirect);
      if (!depth) return std::nullopt;
      if (depth->bytes > deepest.bytes) deepest = *depth;
    }
    on_path_.erase(title);
    deepest.bytes += function.own;
    deepest.chain.insert(deepest.chain.begin(),
                         function.name + " (" + std::to_string(function.own) + ")");
    memo[title] = deepest;
    return deepest;
  }

 private:
  long indirect_cost_;
  std::set<std::string> on_path_;
  std::map<std::string, Depth> with_indirect_, without_indirect_;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: stack_depth ROOT LIMIT FILE...\n");
    return 2;
  }
  const std::string root = argv[1];
  const long limit = std::stol(argv[2]);
  for (int i = 3; i < argc; ++i) {
    std::string path = argv[i];
    if (path.size() > 2 && path.compare(path.size() - 2, 2, ".o") == 0) {
      path.replace(path.size() - 2, 2, ".ci");
    }
    if (!Read(path)) return 1;
  }

  long indirect_cost = 0;
  bool any_indirect = false;
  {
    Walker plain(0);
    for (const auto& [title, function] : functions) {
      if (function.own < 0) continue;
      any_indirect = any_indirect || function.indirect;
      std::optional<Depth> depth = plain.From(title, false);
      if (!depth) return 1;
      indirect_cost = std::max(indirect_cost, depth->bytes);
    }
  }
  Walker walker(any_indirect ? indirect_cost : 0);
  std::optional<Depth> depth = walker.From(root, true);
  if (!depth) return 1;

  std::ostringstream chain;
  for (size_t i = 0; i < depth->chain.size(); ++i) chain << (i ? " -> " : "") << depth->chain[i];
  std::printf("deepest call chain: %ld bytes of stack (limit %ld): %s\n", depth->bytes, limit,
              chain.str().c_str());
  if (depth->bytes > limit) {
    std::fprintf(stderr,
                 "stack_depth: the deepest call chain needs %ld bytes, over the limit of %ld\n",
                 depth->bytes, limit);
    return 1;
  }
  return 0;
}
