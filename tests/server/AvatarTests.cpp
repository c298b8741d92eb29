// The avatar upload over real HTTP: who may upload what, and where the new picture shows up.
#include <string>

#include "ServerTestSupport.h"

namespace filmframe::server::testing {
namespace {

// Posts multipart forms to the avatar path and follows the resulting picture address through the
// other replies. The constants describe a form the server accepts, so a refusal row can depart
// from it in one respect. One test sends bad forms and then checks that the account is unchanged;
// another sends two good ones and looks for the second in the user record, the login reply and the
// served picture.
constexpr const char* kKnownId = "10001";
// Thirty-two lower-case hex digits and an upper-case extension; the refusal table varies the
// length and the case of both parts.
constexpr const char* kGoodName = "0123456789abcdef0123456789abcdef.JPG";
// The start of a JPEG file is all the server looks at.
const std::string kJpeg = std::string("\xFF\xD8\xFF\xE0", 4) + "avatar bytes";

class AvatarTest : public ServerTest {
 protected:
  // Builds the form with the id as a plain field and the picture as a file part. An empty field
  // name leaves the picture part out altogether, which is how the table asks for a form without
  // one.
  nlohmann::json upload(const std::string& id, const std::string& field, const std::string& fileName,
                        const std::string& contentType, const std::string& bytes) {
    httplib::MultipartFormDataItems items = {{"id", id, "", ""}};
    if (!field.empty()) items.push_back({field, bytes, fileName, contentType});
    auto result = client().Post("/user/updateAvatar", items);
    // A failed connection is recorded as a test failure here and returned as null JSON.
    if (!result) {
      ADD_FAILURE() << "no reply";
      return nullptr;
    }
    // With exceptions turned off, a body that is not JSON comes back as a discarded value instead
    // of ending the test with a throw.
    return nlohmann::json::parse(result->body, nullptr, false);
  }
};

// One row of the refusal table. The jpeg flag chooses between bytes with a JPEG start and plain
// text, independently of the declared content type.
struct UploadCase {
  const char* name;
  const char* id;
  const char* field;
  const char* fileName;
  const char* contentType;
  bool jpeg;
  const char* comment;
};

TEST_F(AvatarTest, RefusesUnknownUsersAndAnythingButAJpegNamedAsTheAppNamesIt) {
  // A row keeps the rest of the form acceptable, so the refusal points at one rule: "other content
  // type" has a good name and JPEG bytes and fails on image/png alone.
  const UploadCase cases[] = {
      {"empty id", "", "avatar", kGoodName, "image/jpeg", true, "用户不存在"},
      {"unknown id", "99999", "avatar", kGoodName, "image/jpeg", true, "用户不存在"},
      {"no avatar part", kKnownId, "", "", "", true, "头像格式不正确"},
      {"part under another name", kKnownId, "photo", kGoodName, "image/jpeg", true, "头像格式不正确"},
      {"lower-case extension", kKnownId, "avatar", "0123456789abcdef0123456789abcdef.jpg", "image/jpeg", true,
       "头像格式不正确"},
      {"upper-case hex digits", kKnownId, "avatar", "0123456789ABCDEF0123456789abcdef.JPG", "image/jpeg", true,
       "头像格式不正确"},
      {"short name", kKnownId, "avatar", "0123.JPG", "image/jpeg", true, "头像格式不正确"},
      {"other content type", kKnownId, "avatar", kGoodName, "image/png", true, "头像格式不正确"},
      {"not a JPEG", kKnownId, "avatar", kGoodName, "image/jpeg", false, "头像格式不正确"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto reply = upload(c.id, c.field, c.fileName, c.contentType, c.jpeg ? kJpeg : "plain text");
    EXPECT_EQ(reply.value("code", ""), "1");
    EXPECT_EQ(reply.value("comment", ""), c.comment);
  }
  // Nothing refused changed the account.
  const auto account = getJson("/user/getTMuser", {{"id", kKnownId}});
  // Uploaded pictures are served below /avatar/, so an address without it is not an upload.
  EXPECT_EQ(account["allRecord"][0].value("avatar", "").find("/avatar/"), std::string::npos);
}

TEST_F(AvatarTest, AnAcceptedUploadBecomesTheAccountsServedAvatar) {
  const auto first = upload(kKnownId, "avatar", kGoodName, "image/jpeg", kJpeg);
  ASSERT_EQ(first.value("code", ""), "0");
  EXPECT_EQ(first.value("comment", ""), "上传成功");
  // The same file name with one byte more: the addresses must still differ, and the extra "2"
  // later tells which picture is served.
  const auto second = upload(kKnownId, "avatar", kGoodName, "image/jpeg", kJpeg + "2");
  ASSERT_EQ(second.value("code", ""), "0");

  // Each upload gets a picture of its own; the account shows the latest.
  const std::string base = server().baseUrl() + "/avatar/" + kKnownId + "-";
  const std::string firstUrl = first.value("avatar", ""), secondUrl = second.value("avatar", "");
  EXPECT_EQ(firstUrl.rfind(base, 0), 0u) << firstUrl;
  EXPECT_EQ(secondUrl.rfind(base, 0), 0u) << secondUrl;
  EXPECT_NE(firstUrl, secondUrl);

  const auto record = getJson("/user/getTMuser", {{"id", kKnownId}});
  ASSERT_EQ(record.value("code", ""), "0");
  EXPECT_EQ(record["allRecord"][0].value("avatar", ""), secondUrl);
  // The record gives the picture under two keys, and both must follow the upload.
  EXPECT_EQ(record["allRecord"][0].value("headphoto", ""), secondUrl);
  const auto login = getJson("/user/login", {{"mobile", kKnownMobile}, {"password", "123456"}});
  EXPECT_EQ(login.value("avatar", ""), secondUrl);

  // The client already knows the host, so only the path after the base address is requested.
  const auto picture = client().Get(secondUrl.substr(server().baseUrl().size()));
  ASSERT_TRUE(picture);
  EXPECT_EQ(picture->status, 200);
  EXPECT_EQ(picture->get_header_value("Content-Type"), "image/jpeg");
  // The whole body is compared, so the picture must be stored and returned byte for byte.
  EXPECT_EQ(picture->body, kJpeg + "2");
  // A well-formed name with no picture behind it must give 404, not the account's latest picture.
  const auto missing = client().Get("/avatar/" + std::string(kKnownId) + "-99.jpg");
  ASSERT_TRUE(missing);
  EXPECT_EQ(missing->status, 404);
}

TEST_F(AvatarTest, UserRecordOfAnUnknownIdIsRefused) {
  // An empty id is refused with the same comment as an unknown one.
  for (const char* id : {"", "99999"}) {
    SCOPED_TRACE(id);
    const auto reply = getJson("/user/getTMuser", {{"id", id}});
    EXPECT_EQ(reply.value("code", ""), "1");
    EXPECT_EQ(reply.value("comment", ""), "用户不存在");
  }
}

}  // namespace
}  // namespace filmframe::server::testing
