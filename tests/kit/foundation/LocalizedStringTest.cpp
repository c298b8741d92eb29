/*
 * Writes a small string table and a broken one into a temporary resources folder, then checks that
 * a lookup gives the table's text or falls back to the key itself.
 */
#include "kit/foundation/LocalizedString.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "ScopedEnv.h"

namespace kit {
namespace {

namespace fs = std::filesystem;

TEST(LocalizedString, TheTableGivesTheTextElseTheKey) {
  // The process id keeps test runs going on at the same time out of each other's folder.
  const fs::path dir = fs::temp_directory_path() / ("localized-" + std::to_string(::getpid()));
  fs::create_directories(dir / "strings");
  // The unnamed stream closes at the end of the statement, so the file is complete before any
  // lookup reads it.
  std::ofstream(dir / "strings" / "Cards.json") << R"({"cancel": "取消", "count": 3})";
  std::ofstream(dir / "strings" / "Broken.json") << "{not json";
  testsupport::ScopedEnv env;
  env.set("FILMFRAME_RESOURCES", dir.string());
  struct Case {
    const char* key;
    const char* table;
    const char* text;
  };
  // The path ../strings/Cards would lead back to the real table, so getting the key shows that a
  // table name is not followed as a path.
  const Case cases[] = {
      {"cancel", "Cards", "取消"},     {"album", "Cards", "album"},  // missing key
      {"count", "Cards", "count"},     // not a text
      {"cancel", "Missing", "cancel"}, {"cancel", "Broken", "cancel"}, {"cancel", "../strings/Cards", "cancel"},
  };
  for (const auto& c : cases) EXPECT_EQ(localizedString(c.key, c.table), c.text) << c.key << " in " << c.table;
  fs::remove_all(dir);
}

}  // namespace
}  // namespace kit
