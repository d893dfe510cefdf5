// Every place in app/ that opens a screen through a route is reached by a screen test: the screen tests
// append each route they saw called with the class of the screen that called it (appendRouteCalls in
// tests/support/screen/RecordingRoutes.h), and this test compares those with the call sites. A call site in
// a screen's file counts as tapped when the route was called from that screen or from a screen derived
// from it (a list's shared base calls for both lists).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::string contents(const fs::path& file) {
  std::ifstream in(file);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

std::vector<fs::path> sources(const fs::path& root) {
  std::vector<fs::path> files;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    const auto extension = entry.path().extension();
    if (entry.is_regular_file() && (extension == ".cpp" || extension == ".h")) files.push_back(entry.path());
  }
  return files;
}

struct CallSite {
  std::string route;
  std::string opener;  // the class named like the file
  std::string where;   // file:line
};

std::vector<CallSite> callSites(const fs::path& app) {
  static const std::regex call(R"(routes\(\)\s*\.\s*(show\w+)\s*\()");
  std::vector<CallSite> sites;
  for (const auto& file : sources(app)) {
    const auto text = contents(file);
    for (auto it = std::sregex_iterator(text.begin(), text.end(), call); it != std::sregex_iterator(); ++it) {
      const auto offset = static_cast<std::size_t>(it->position(0));
      const auto line = 1 + std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(offset), '\n');
      sites.push_back({(*it)[1].str(), file.stem().string(),
                       fs::relative(file, app.parent_path()).string() + ":" + std::to_string(line)});
    }
  }
  return sites;
}

// The name a base specifier names: "public ScreenBase<ui::ViewController, X>" gives "ScreenBase".
std::string baseName(std::string specifier) {
  if (const auto angle = specifier.find('<'); angle != std::string::npos) specifier.erase(angle);
  static const std::regex word(R"(\w+)");
  std::string last;
  for (auto it = std::sregex_iterator(specifier.begin(), specifier.end(), word); it != std::sregex_iterator(); ++it)
    last = it->str();
  return last;
}

// Each class of app/ with its direct bases, read from the class heads.
std::map<std::string, std::set<std::string>> directBases(const fs::path& app) {
  static const std::regex head(R"(\b(?:class|struct)\s+(\w+)(?:\s+final)?\s*:([^{;]*)\{)");
  std::map<std::string, std::set<std::string>> bases;
  for (const auto& file : sources(app)) {
    const auto text = contents(file);
    for (auto it = std::sregex_iterator(text.begin(), text.end(), head); it != std::sregex_iterator(); ++it) {
      const auto list = (*it)[2].str();
      int depth = 0;
      std::string piece;
      for (const char c : list + ",") {
        if (c == '<') ++depth;
        if (c == '>') --depth;
        if (c == ',' && depth == 0) {
          if (auto name = baseName(piece); !name.empty()) bases[(*it)[1].str()].insert(name);
          piece.clear();
        } else {
          piece += c;
        }
      }
    }
  }
  return bases;
}

bool derivesFrom(const std::string& type, const std::string& ancestor,
                 const std::map<std::string, std::set<std::string>>& bases, int depth = 0) {
  if (type == ancestor) return true;
  const auto found = bases.find(type);
  if (found == bases.end() || depth > 32) return false;
  for (const auto& base : found->second)
    if (derivesFrom(base, ancestor, bases, depth + 1)) return true;
  return false;
}

// route -> the classes of the screens it was called from, over every file the screen tests wrote.
std::map<std::string, std::set<std::string>> recordedCalls(const fs::path& dir) {
  std::map<std::string, std::set<std::string>> calls;
  if (!fs::is_directory(dir)) return calls;
  for (const auto& entry : fs::directory_iterator(dir)) {
    std::ifstream in(entry.path());
    std::string route, opener;
    while (in >> route >> opener) calls[route].insert(opener);
  }
  return calls;
}

TEST(RouteCoverage, EveryOpenerInTheAppIsTappedByAScreenTest) {
  const char* logDir = std::getenv("KIVANO_ROUTE_LOG_DIR");
  ASSERT_TRUE(logDir && *logDir) << "run through ctest, which runs the screen tests first";
  const auto recorded = recordedCalls(logDir);
  ASSERT_FALSE(recorded.empty()) << "no screen test wrote the routes it called into " << logDir;
  const auto sites = callSites(KIVANO_APP_SOURCE_DIR);
  ASSERT_FALSE(sites.empty()) << "no routes().show... call found under " << KIVANO_APP_SOURCE_DIR;
  const auto bases = directBases(KIVANO_APP_SOURCE_DIR);

  std::vector<std::string> untapped;
  for (const auto& site : sites) {
    const auto calls = recorded.find(site.route);
    bool tapped = false;
    if (calls != recorded.end())
      for (const auto& opener : calls->second) tapped = tapped || derivesFrom(opener, site.opener, bases);
    if (!tapped) untapped.push_back(site.route + " from " + site.opener + " (" + site.where + ")");
  }
  std::ostringstream list;
  for (const auto& line : untapped) list << "\n  " << line;
  EXPECT_TRUE(untapped.empty()) << "openers no screen test tapped:" << list.str();
}

// The reading of class heads that the coverage leans on.
TEST(RouteCoverage, BaseNamesDropAccessNamespacesAndTemplateArguments) {
  EXPECT_EQ(baseName(" public ScreenBase<ui::ViewController, BaseViewController>"), "ScreenBase");
  EXPECT_EQ(baseName(" public ui::TableViewDataSource"), "TableViewDataSource");
  EXPECT_EQ(baseName(" private virtual Plain "), "Plain");
  EXPECT_TRUE(derivesFrom("C", "A", {{"C", {"B"}}, {"B", {"A"}}}));
  EXPECT_FALSE(derivesFrom("A", "C", {{"C", {"B"}}, {"B", {"A"}}}));
}

}  // namespace
