// Composition uploads over real HTTP: what is kept, in which order, and what is refused.
#include <string>
#include <vector>

#include "ServerTestSupport.h"

namespace filmframe::server::testing {
namespace {

// sha256 of "first" and "second".
constexpr const char* kFirstSha = "a7937b64b8caa58f03721bb6bacf5c78cb235febe0e70b1b84cd99541461a08e";
constexpr const char* kSecondSha = "16367aacb67a4a017c8da8ab95682ccb390863780f7114dda0a0e0c55644c7c4";

class UploadTest : public ServerTest {
 protected:
  // Posts one form: three text fields, then each picture as an "img" part named after its index,
  // so the second is "1.jpg". Gives null when no reply came and a discarded value when the body is
  // not JSON. Calling value() on either throws, as it needs an object.
  nlohmann::json upload(const std::string& movieid, const std::vector<std::string>& pictures,
                        const std::string& member = "10001") {
    httplib::MultipartFormDataItems items = {{"id", member, "", ""}, {"movieid", movieid, "", ""},
                                             {"type", "0", "", ""}};
    for (std::size_t i = 0; i < pictures.size(); ++i) {
      items.push_back({"img", pictures[i], std::to_string(i) + ".jpg", "jpg"});
    }
    auto result = client().Post("/movie/uploadTemplatePic", items);
    if (!result) {
      // ASSERT_TRUE cannot be used here: it returns void, and this method returns a value.
      ADD_FAILURE() << "no reply";
      return nullptr;
    }
    return nlohmann::json::parse(result->body, nullptr, false);
  }
};

TEST_F(UploadTest, KeepsThePartsInOrderAndListsThem) {
  const auto reply = upload("1001", {"first", "second"});
  EXPECT_EQ(reply, (nlohmann::json{{"code", "0"}, {"comment", "上传成功"}}));
  auto listed = client().Get("/__control/uploads");
  ASSERT_TRUE(listed);
  const auto uploads = nlohmann::json::parse(listed->body);
  // The list served over HTTP and the one read directly from the server object must be the same.
  EXPECT_EQ(uploads, server().uploads());
  ASSERT_EQ(uploads.size(), 1u);
  EXPECT_EQ(uploads[0]["id"], "10001");
  EXPECT_EQ(uploads[0]["movieid"], "1001");
  EXPECT_EQ(uploads[0]["type"], "0");
  // The parts stand in sending order, so the hash of "first" belongs to index 0 and that of
  // "second", six bytes long, to index 1.
  const auto& parts = uploads[0]["parts"];
  ASSERT_EQ(parts.size(), 2u);
  EXPECT_EQ(parts[0]["filename"], "0.jpg");
  EXPECT_EQ(parts[0]["contentType"], "jpg");
  EXPECT_EQ(parts[0]["sha256"], kFirstSha);
  EXPECT_EQ(parts[1]["filename"], "1.jpg");
  EXPECT_EQ(parts[1]["sha256"], kSecondSha);
  EXPECT_EQ(parts[1]["size"], 6);
}

TEST_F(UploadTest, RefusesUnknownMoviesAndEmptyUploadsAndKeepsNothing) {
  struct Case {
    const char* name;
    const char* movieid;
    std::vector<std::string> pictures;
  };
  // Each row breaks one thing. The last names the movie 1001, which the other tests upload to
  // successfully, so it is refused for having no picture.
  const std::vector<Case> cases = {
      {"unknown movie", "99999", {"first"}}, {"no movie", "", {"first"}}, {"no picture", "1001", {}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(upload(c.movieid, c.pictures).value("code", ""), "1");
  }
  // Looked at after all three refusals, so none of them may have left an entry behind.
  EXPECT_TRUE(server().uploads().empty());
}

TEST_F(UploadTest, ARepeatedUploadIsKeptOnceAndAnsweredAsTheFirst) {
  // An app killed mid-upload sends the same save again; a different member, movie or picture is
  // an upload of its own.
  ASSERT_EQ(upload("1001", {"first", "second"}).value("code", ""), "0");
  struct Case {
    const char* name;
    const char* member;
    const char* movieid;
    std::vector<std::string> pictures;
    std::size_t kept;  // uploads kept after it
  };
  // The rows share one server and their order matters, since the counts build on each other: the
  // upload above leaves 1, the two repeats keep it at 1, and each changed upload adds one, up to
  // 5.
  const Case cases[] = {
      {"the same again", "10001", "1001", {"first", "second"}, 1},
      {"and again", "10001", "1001", {"first", "second"}, 1},
      {"another member", "10002", "1001", {"first", "second"}, 2},
      {"another movie", "10001", "1002", {"first", "second"}, 3},
      {"one picture fewer", "10001", "1001", {"first"}, 4},
      {"other bytes", "10001", "1001", {"first", "third"}, 5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A repeat gets the same reply as a new upload, so the sender cannot tell them apart; the
    // count below is what shows the difference.
    EXPECT_EQ(upload(c.movieid, c.pictures, c.member), (nlohmann::json{{"code", "0"}, {"comment", "上传成功"}}));
    EXPECT_EQ(server().uploads().size(), c.kept);
  }
}

}  // namespace
}  // namespace filmframe::server::testing
