/*
 * Runs two tables of addresses through the URL helpers: links resolved against one page address,
 * then scheme and data bytes read from the same string. A row that fails prints its address and
 * the loop goes on.
 */
#include "kit/net/Url.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

TEST(UrlTest, LinksResolveAsABrowserResolvesThem) {
  const std::string page = "http://127.0.0.1:8960/web/news/today.html?x=1#top";
  struct Case {
    const char* href;
    const char* expected;
  };
  // The page's folder is /web/news/, so the row with four ".." steps has used up the path after
  // two and stays at the root. "?page=2" replaces the query, "#end" keeps it, and an empty link
  // drops just the fragment.
  const Case cases[] = {
      {"https://other.example/a", "https://other.example/a"},
      {"  about.html ", "http://127.0.0.1:8960/web/news/about.html"},
      {"../style.css", "http://127.0.0.1:8960/web/style.css"},
      {"../../../../up.html", "http://127.0.0.1:8960/up.html"},
      {"./pics/./a.png", "http://127.0.0.1:8960/web/news/pics/a.png"},
      {"/pic/a.jpg?w=2", "http://127.0.0.1:8960/pic/a.jpg?w=2"},
      {"//cdn.example/x.css", "http://cdn.example/x.css"},
      {"?page=2", "http://127.0.0.1:8960/web/news/today.html?page=2"},
      {"#end", "http://127.0.0.1:8960/web/news/today.html?x=1#end"},
      {"", "http://127.0.0.1:8960/web/news/today.html?x=1"},
      {"javascript:alert(1)", "javascript:alert(1)"},
      {"sub/", "http://127.0.0.1:8960/web/news/sub/"},
  };
  for (const auto& c : cases) EXPECT_EQ(kit::resolveUrl(page, c.href), c.expected) << c.href;
}

TEST(UrlTest, SchemesAndDataAddresses) {
  struct Case {
    const char* url;
    const char* scheme;
    std::optional<std::string> data;
  };
  // A colon that follows a slash starts no scheme. Escapes decode to raw bytes, so %ff gives one
  // byte that is not valid UTF-8.
  const Case cases[] = {
      {"HTTP://a/b", "http", std::nullopt},
      {" JavaScript:void(0)", "javascript", std::nullopt},
      {"file:///etc/passwd", "file", std::nullopt},
      {"/relative/path:with-colon", "", std::nullopt},
      {"data:text/plain;base64,5Lit5paH", "data", "中文"},
      {"data:text/plain,a%20b%ff", "data", std::string("a b\xff")},
      {"data:image/png;base64,@@@", "data", std::nullopt},
      {"data:no-comma", "data", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(kit::urlScheme(c.url), c.scheme) << c.url;
    EXPECT_EQ(kit::dataUrlBytes(c.url), c.data) << c.url;
  }
}

}  // namespace
