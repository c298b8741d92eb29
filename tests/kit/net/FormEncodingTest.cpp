/*
 * Pins the exact text that parameters become on the wire: a URL-encoded string, a query joined to
 * a URL and a multipart body. The table feeds one value at a time to formUrlEncode and compares
 * the whole result, so key order counts as much as escaping. The multipart test takes the boundary
 * from the finished form and looks for pieces of the body around it.
 */
#include <gtest/gtest.h>

#include "kit/net/FormEncoding.h"
#include "kit/net/MultipartForm.h"

namespace kit {
namespace {

struct EncodingCase {
  // Becomes the suffix of the generated test's name, so it has to be unique in the table and hold
  // only letters, digits and underscores.
  const char* name;
  Value params;
  std::string expected;
};
// GoogleTest finds this by argument-dependent lookup and prints the name instead of the struct's
// raw bytes.
void PrintTo(const EncodingCase& c, std::ostream* os) { *os << c.name; }

class FormEncodingTable : public ::testing::TestWithParam<EncodingCase> {};

TEST_P(FormEncodingTable, EncodesAsAFormDoes) {
  EXPECT_EQ(formUrlEncode(GetParam().params), GetParam().expected);
}

// A nested key goes in brackets after its parent and an array element adds an empty pair, all
// escaped: age 3 inside user gives user[age]=3, sent as user%5Bage%5D=3. A null leaf keeps its key
// without an equals sign, while an empty container leaves nothing.
INSTANTIATE_TEST_SUITE_P(
    Cases, FormEncodingTable,
    ::testing::Values(
        EncodingCase{"none", nullptr, ""},
        EncodingCase{"empty", Value::object(), ""},
        EncodingCase{"notADictionary", Value::array({1, 2}), ""},
        EncodingCase{"sortedKeys", {{"pagesize", "20"}, {"page", "1"}, {"id", ""}}, "id=&page=1&pagesize=20"},
        // Byte order: upper case before lower case.
        EncodingCase{"sortedBytewise", {{"b", 1}, {"B", 2}, {"a", 3}}, "B=2&a=3&b=1"},
        EncodingCase{"scalars", {{"n", 15}, {"t", true}, {"f", false}, {"d", 12.5}, {"w", 3.0}, {"i", -3}},
                     "d=12.5&f=0&i=-3&n=15&t=1&w=3"},
        EncodingCase{"chinese", {{"keyword", "中文 片名"}}, "keyword=%E4%B8%AD%E6%96%87%20%E7%89%87%E5%90%8D"},
        EncodingCase{"reserved", {{"s", ":#[]@!$&'()*+,;="}}, "s=%3A%23%5B%5D%40%21%24%26%27%28%29%2A%2B%2C%3B%3D"},
        EncodingCase{"slashKeptQuestionEscaped", {{"path", "http://127.0.0.1:8960/?a"}}, "path=http%3A//127.0.0.1%3A8960/%3Fa"},
        EncodingCase{"unreservedKept", {{"u", "Az09-._~"}}, "u=Az09-._~"},
        EncodingCase{"percentAndNewline", {{"p", "100%\n"}}, "p=100%25%0A"},
        EncodingCase{"array", {{"tags", {"x", "y z"}}}, "tags%5B%5D=x&tags%5B%5D=y%20z"},
        EncodingCase{"nested", {{"user", {{"name", "n"}, {"age", 3}}}}, "user%5Bage%5D=3&user%5Bname%5D=n"},
        EncodingCase{"arrayOfDictionaries", {{"a", Value::array({{{"k", 1}}, {{"k", 2}}})}},
                     "a%5B%5D%5Bk%5D=1&a%5B%5D%5Bk%5D=2"},
        EncodingCase{"nullLeaf", {{"k", nullptr}, {"v", "1"}}, "k&v=1"},
        EncodingCase{"emptyContainersVanish", {{"e", Value::array()}, {"f", Value::object()}, {"g", "1"}}, "g=1"}),
    [](const ::testing::TestParamInfo<EncodingCase>& info) { return std::string(info.param.name); });

TEST(FormEncoding, QueryIsAppendedWithoutDanglingSeparators) {
  EXPECT_EQ(appendQuery("http://h:1/p", ""), "http://h:1/p");
  EXPECT_EQ(appendQuery("http://h:1/p", "a=1"), "http://h:1/p?a=1");
  EXPECT_EQ(appendQuery("http://h:1/p?x=1", "a=1"), "http://h:1/p?x=1&a=1");
  EXPECT_EQ(appendQuery("http://h:1/p?", "a=1"), "http://h:1/p?a=1");
  // The query has to go in front of the fragment, because whatever follows the # is not sent to a
  // server.
  EXPECT_EQ(appendQuery("http://h:1/p#top", "a=1"), "http://h:1/p?a=1#top");
}

TEST(MultipartForm, BoundaryNeverOccursInsideAPartAndHeadersStayOnOneLine) {
  MultipartForm form({{"id", "7"}}, {MultipartPart::file("img", "a\"b\r\n.jpg", "jpg\r\nX-Evil: 1", "data")});
  const std::string body = form.body();
  const std::string delimiter = "--" + form.boundary();
  EXPECT_EQ(body.rfind(delimiter + "\r\n", 0), 0u);
  EXPECT_NE(body.find("name=\"id\"\r\n\r\n7\r\n"), std::string::npos);
  EXPECT_NE(body.find("filename=\"a%22b%0D%0A.jpg\""), std::string::npos);
  // Only the line break is dropped from the type; the rest stays on the same line and cannot start
  // a header of its own.
  EXPECT_NE(body.find("Content-Type: jpgX-Evil: 1\r\n"), std::string::npos);
  EXPECT_EQ(body.find("\r\nX-Evil"), std::string::npos);
  // The 4 counts the two dashes and the CR LF that close the last delimiter.
  EXPECT_EQ(body.substr(body.size() - delimiter.size() - 4), delimiter + "--\r\n");
  EXPECT_EQ(form.contentType(), "multipart/form-data; boundary=" + form.boundary());
}

}  // namespace
}  // namespace kit
