/*
 * Tests the mapping between JSON dictionaries and C++ records. Each record type lists its keys
 * with pointers to its members, and filling, making and writing back all work from that one list.
 * The cases cover conversion between types, values that do not fit, null, nested records and a
 * round trip.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/JsonRecord.h"
#include "core/WJBaseModel.h"

using kit::Value;

namespace {

// Records shaped like the app's: texts everywhere, the server's "id" under another name, nested
// arrays of records.
class StillRecord : public WJBaseModel {
 public:
  // Built once, on first use, and shared by all records of the type. It sits inside the class
  // because it takes the addresses of private members.
  static const JsonRecord::Mapping<StillRecord>& jsonMapping() {
    static const JsonRecord::Mapping<StillRecord> mapping{{"picid", &StillRecord::picid_}, {"pic", &StillRecord::pic_}};
    return mapping;
  }
  const std::string& picid() const { return picid_; }
  const std::string& pic() const { return pic_; }

 private:
  std::string picid_;
  std::string pic_;
};

// One member of each kind the mapping handles: text, optional, floating and whole numbers, bool,
// raw value, and nested records by vector, pointer and value. Starting values such as "unset" and
// -1 differ from what an empty fill would give, so a member left alone can be told from one that
// was written.
class MovieRecord : public WJBaseModel {
 public:
  static const JsonRecord::Mapping<MovieRecord>& jsonMapping() {
    static const JsonRecord::Mapping<MovieRecord> mapping{
        {"id", &MovieRecord::movieId_}, {"name", &MovieRecord::name_},   {"age", &MovieRecord::age_},
        {"score", &MovieRecord::score_}, {"count", &MovieRecord::count_}, {"small", &MovieRecord::small_},
        {"isshow", &MovieRecord::isshow_}, {"extra", &MovieRecord::extra_}, {"jz", &MovieRecord::jz_},
        {"cover", &MovieRecord::cover_},  {"first", &MovieRecord::first_}, {"tags", &MovieRecord::tags_}};
    return mapping;
  }

  std::string movieId_ = "unset";
  std::string name_;
  std::optional<std::string> age_;
  double score_ = -1;
  std::int64_t count_ = -1;
  std::int8_t small_ = 0;
  bool isshow_ = false;
  Value extra_;
  std::vector<std::shared_ptr<StillRecord>> jz_;
  std::shared_ptr<StillRecord> cover_;
  StillRecord first_;
  std::vector<std::string> tags_;
};

TEST(JsonRecordTest, FillsMembersByKeyAndReadsTextsTheWayTheServerSendsThem) {
  // Most values have another type than their member on purpose: a number for the id text, texts
  // for the numbers, "YES" for the bool. "8.5分" is read up to where the number ends, and 1000 does
  // not fit into 8 bits, so it stops at 127.
  const Value json = {{"id", 12},
                      {"name", "星际穿越"},
                      {"age", nullptr},
                      {"score", "8.5分"},
                      {"count", "1024"},
                      {"small", 1000},
                      {"isshow", "YES"},
                      {"extra", {{"k", Value::array({1})}}},
                      {"jz", Value::array({{{"picid", 1}, {"pic", "a.jpg"}}, "not a record", {{"picid", "2"}}})},
                      {"cover", {{"pic", "c.jpg"}}},
                      {"first", {{"picid", true}}},
                      {"tags", Value::array({"科幻", 3, nullptr})},
                      {"unknown", "ignored"}};
  const auto movie = JsonRecord::make<MovieRecord>(json);
  ASSERT_NE(movie, nullptr);
  EXPECT_EQ(movie->movieId_, "12") << "the server's id, renamed, as text";
  EXPECT_EQ(movie->name_, "星际穿越");
  EXPECT_EQ(movie->age_, std::nullopt);
  EXPECT_DOUBLE_EQ(movie->score_, 8.5);
  EXPECT_EQ(movie->count_, 1024);
  EXPECT_EQ(movie->small_, 127) << "saturated into the member";
  EXPECT_TRUE(movie->isshow_);
  // A member of type Value takes the JSON as it stands, with no conversion.
  EXPECT_EQ(movie->extra_, json["extra"]);
  ASSERT_EQ(movie->jz_.size(), 2u) << "elements that are not dictionaries are skipped";
  // The text in the middle of jz is left out, so the third JSON element ends up at index 1.
  EXPECT_EQ(movie->jz_[0]->picid(), "1");
  EXPECT_EQ(movie->jz_[0]->pic(), "a.jpg");
  EXPECT_EQ(movie->jz_[1]->picid(), "2");
  ASSERT_NE(movie->cover_, nullptr);
  EXPECT_EQ(movie->cover_->pic(), "c.jpg");
  EXPECT_EQ(movie->first_.picid(), "1");
  // In a list of texts null becomes an empty text and is not skipped, so positions after it hold,
  // unlike in a list of records.
  EXPECT_EQ(movie->tags_, (std::vector<std::string>{"科幻", "3", ""}));
}

TEST(JsonRecordTest, MissingKeysAndUnfittingValuesLeaveMembersAlone) {
  // Members get values beforehand, because a fill that wrongly wrote a default would not show on
  // an untouched record.
  MovieRecord movie;
  movie.name_ = "kept";
  movie.count_ = 5;
  movie.jz_.push_back(std::make_shared<StillRecord>());
  // Each value has the wrong shape for its member: a dictionary for a text, an array for a number,
  // a text for a list and a number for a record. None is converted, and the old contents stay.
  JsonRecord::fill(movie, {{"name", {{"nested", 1}}}, {"count", Value::array()}, {"jz", "text"}, {"cover", 3}});
  EXPECT_EQ(movie.movieId_, "unset");
  EXPECT_EQ(movie.name_, "kept");
  EXPECT_EQ(movie.count_, 5);
  EXPECT_EQ(movie.jz_.size(), 1u);
  EXPECT_EQ(movie.cover_, nullptr);

  JsonRecord::fill(movie, Value::array({1}));  // not a dictionary: nothing happens
  EXPECT_EQ(movie.name_, "kept");
  // Null is not treated like a value that does not fit: it clears the member, here the name "kept"
  // and the one element of jz.
  JsonRecord::fill(movie, {{"name", nullptr}, {"jz", nullptr}});
  EXPECT_EQ(movie.name_, "") << "null empties a text";
  EXPECT_TRUE(movie.jz_.empty());

  // make returns null for anything but a dictionary, so callers have to check the pointer before
  // use.
  EXPECT_EQ(JsonRecord::make<MovieRecord>(Value("x")), nullptr);
  EXPECT_EQ(JsonRecord::make<MovieRecord>(nullptr), nullptr);
  // The 2 in the middle is dropped, leaving two records in their old order.
  const auto list = JsonRecord::makeArray<StillRecord>(Value::array({{{"pic", "1"}}, 2, {{"pic", "3"}}}));
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[1]->pic(), "3");
  EXPECT_TRUE(JsonRecord::makeArray<StillRecord>({{"pic", "1"}}).empty()) << "a dictionary is no array";
}

TEST(JsonRecordTest, WritesRecordsBackUnderTheirJsonKeys) {
  MovieRecord movie;
  JsonRecord::fill(movie, {{"id", "9"}, {"name", "n"}, {"count", 3}, {"jz", Value::array({{{"picid", "p"}}})}});
  const Value json = JsonRecord::toJson(movie);
  EXPECT_EQ(json["id"], "9");
  EXPECT_EQ(json["count"], 3);
  // Age and cover were never filled; they are still written, as null, and not left out.
  EXPECT_TRUE(json["age"].is_null());
  EXPECT_TRUE(json["cover"].is_null());
  // The input had no pic, yet the output names it with its empty text: writing goes by the mapping
  // and not by the keys that once came in.
  EXPECT_EQ(json["jz"], Value::array({{{"picid", "p"}, {"pic", ""}}}));

  const auto again = JsonRecord::make<MovieRecord>(json);
  ASSERT_NE(again, nullptr);
  // Comparing the JSON of both records covers every mapped member at once, including those holding
  // null.
  EXPECT_EQ(JsonRecord::toJson(*again), json) << "a round trip keeps everything";
}

TEST(JsonRecordTest, ModelMakesANewEmptyRecordEachTime) {
  auto a = WJBaseModel::model<MovieRecord>();
  auto b = WJBaseModel::model<MovieRecord>();
  ASSERT_NE(a, nullptr);
  // Compares the two pointers, so it is the records' identity that must differ, not their
  // contents.
  EXPECT_NE(a, b);
  EXPECT_EQ(a->movieId_, "unset");
}

}  // namespace
