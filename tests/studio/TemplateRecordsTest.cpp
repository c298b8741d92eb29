/*
 * Checks how movie and template data is read: numbers taken from the front of a text, texts
 * accepted as points, and records built from parsed JSON. The record tests pass JSON through
 * JsonRecord and look at the result through its accessors; the field test also turns a record back
 * into JSON and builds it again. The tests share no state, so their order doesn't matter.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/JsonRecord.h"
#include "kit/foundation/Value.h"
#include "studio/CommonMainFuctionModel.h"
#include "studio/FormBoardModel.h"
#include "studio/TemplateSpace.h"

namespace {

TEST(TemplateReadingTest, LeadingIntegerAndNumberOfTexts) {
  struct Case {
    const char* text;
    std::int64_t integer;
    float number;
  };
  // Reading stops at the first character that can't continue the number: "12.5,4" gives 12 and
  // 12.5, and " -3x" skips its space and gives -3 both times. With nothing numeric in front the
  // answer is 0, while ".5" is 0 as an integer and 0.5 as a number.
  const std::vector<Case> cases = {
      {"1.9", 1, 1.9f}, {" -3x", -3, -3.f}, {"", 0, 0.f},         {"abc", 0, 0.f},
      {"12.5,4", 12, 12.5f}, {"1.5", 1, 1.5f}, {"+7 items", 7, 7.f}, {".5", 0, 0.5f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(TemplateReading::leadingInteger(c.text), c.integer);
    EXPECT_FLOAT_EQ(TemplateReading::leadingNumber(c.text), c.number);
  }
  // A value too large for 32 bits stops at the maximum instead of wrapping round.
  EXPECT_EQ(TemplateReading::leadingInteger32("99999999999"), 2147483647);
}

TEST(TemplateReadingTest, PointTexts) {
  struct Case {
    const char* text;
    bool point;
  };
  // An empty half passes, as in ",4", and so do spaces around the comma, but a leading space, a
  // minus sign or a second comma is refused.
  const std::vector<Case> cases = {
      {"120,45.5", true}, {",4", true},    {"1 , 2", true}, {"0,0", true},
      {" 1 ,2", false},   {"-3,4", false}, {"1,2,3", false}, {"1;2", false}, {"", false}, {"a,b", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(TemplateSpace::isPointText(c.text), c.point);
  }
}

TEST(TemplateRecordsTest, MovieDecoding) {
  const kit::Value reply = kit::Value::parse(R"({"data": [
      {"id": 123, "name": "北方的河", "jz": [{"picid": "1", "pic": "http://x/1.jpg", "linesword": "a"}, "not a still", null, 5],
       "qwmb": [{"picid": "q", "pic": "http://x/q.png"}, [1]]},
      "text", null,
      {"movieId": "9", "name": "纸飞机", "qwmb": []},
      {"id": "1001", "name": "长夜将尽"}]})");
  // Of the five elements, the text and the null are dropped, and the three dictionaries keep their
  // order.
  const auto movies = JsonRecord::makeArray<CommonMainFuctionModel>(reply["data"]);
  ASSERT_EQ(movies.size(), 3u);
  EXPECT_EQ(movies[0]->movieId(), "123") << "a number arrives as its text";
  ASSERT_EQ(movies[0]->jz().size(), 1u) << "elements that are no dictionary are skipped";
  EXPECT_EQ(movies[0]->jz()[0]->linesword(), "a");
  EXPECT_EQ(movies[0]->qwmb().size(), 1u);
  EXPECT_EQ(movies[1]->movieId(), "") << "only \"id\" fills the identifier";
  EXPECT_TRUE(movies[1]->qwmb().empty());
  EXPECT_EQ(movies[2]->movieId(), "1001");
  EXPECT_TRUE(movies[2]->jz().empty());
  EXPECT_TRUE(movies[2]->qwmb().empty());

  for (const char* broken : {R"({"data": {"id": "1"}})", R"({"data": null})", R"({})", R"({"data": ["a", "b"]})"}) {
    EXPECT_TRUE(JsonRecord::makeArray<CommonMainFuctionModel>(kit::valueForKey(kit::Value::parse(broken), "data")).empty())
        << broken;
  }
}

TEST(TemplateRecordsTest, TemplateDecodingKeepsEveryFieldAsText) {
  kit::Value json = kit::Value::object();
  std::vector<std::string> keys;
  // The keys come from the mapping itself, so a newly mapped field is filled here too, and
  // kFieldCount has to grow with it.
  for (const auto& field : FormBoardModel::jsonMapping().fields()) {
    keys.push_back(field.key);
    json[field.key] = "v-" + field.key;
  }
  ASSERT_EQ(keys.size(), static_cast<std::size_t>(FormBoardModel::kFieldCount));
  json["stillswidth"] = 300;
  json["isstills"] = 1.5;
  json["unknown"] = "ignored";
  const auto record = JsonRecord::make<FormBoardModel>(json);
  ASSERT_TRUE(record);
  EXPECT_EQ(record->stillswidth(), "300");
  EXPECT_EQ(record->photography(), "v-photography");
  EXPECT_EQ(record->sitefontcolor(), "v-sitefontcolor");
  EXPECT_EQ(TemplateReading::leadingInteger(record->isstills()), 1);
  // The record keeps the fraction as text, so a comparison with 1 holds for the integer reading
  // and fails for the number reading.
  EXPECT_NE(TemplateReading::leadingNumber(record->isstills()), 1.0f);
  // What the cache stores comes back the same.
  const auto again = JsonRecord::make<FormBoardModel>(JsonRecord::toJson(*record));
  EXPECT_EQ(again->stillswidth(), "300");
  EXPECT_EQ(again->uuid(), "v-uuid");
}

}  // namespace
