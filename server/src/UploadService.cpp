/*
 * Takes uploaded pictures for a movie into two SQLite tables, one row per upload and one per
 * picture, and lists them again. A request is first checked for a known movie and at least one
 * picture, then its pictures are hashed, and only then is the store locked to look for a repeat
 * and write. The hashes both identify a repeat and are kept beside the bytes.
 */
#include "UploadService.h"

#include <openssl/evp.h>

#include <iostream>

#include "MovieCatalogue.h"
#include "ServiceReply.h"
#include "StateStore.h"
#include "StateText.h"

namespace filmframe::server {

namespace {

// Two lowercase hex digits a byte, so a byte 0xAF becomes "af" and a whole digest 64 characters.
// Stored hashes are compared as text: another form would make every earlier upload look new.
std::string sha256Hex(const std::string& bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr);
  static constexpr char kHex[] = "0123456789abcdef";
  std::string text;
  for (unsigned int i = 0; i < length; ++i) {
    text += kHex[digest[i] >> 4];
    text += kHex[digest[i] & 15];
  }
  return text;
}

}  // namespace

// upload_parts refers to uploads, so uploads is made first, and && skips the second statement when
// the first fails.
UploadService::UploadService(StateStore& store) : store_(store) {
  // The tables live with this service so the rest of the schema need not know about uploads.
  const bool made =
      store_.execute("CREATE TABLE IF NOT EXISTS uploads(id INTEGER PRIMARY KEY, account_id TEXT NOT NULL, "
                     "movie_id TEXT NOT NULL, type TEXT NOT NULL, time TEXT NOT NULL)").ok &&
      store_.execute("CREATE TABLE IF NOT EXISTS upload_parts(upload_id INTEGER NOT NULL REFERENCES uploads(id), "
                     "position INTEGER NOT NULL, name TEXT NOT NULL, filename TEXT NOT NULL, "
                     "content_type TEXT NOT NULL, size INTEGER NOT NULL, sha256 TEXT NOT NULL, bytes BLOB, "
                     "PRIMARY KEY(upload_id, position))").ok;
  if (!made) std::cerr << "filmframe-server: cannot make the upload tables\n";
}

bool UploadService::handles(const std::string& path) { return path == kPath; }

nlohmann::json UploadService::reply(const Params& params, const std::vector<RecordedFile>& files) {
  const std::string movieid = param(params, "movieid");
  if (!MovieCatalogue::find(movieid)) return failure("电影不存在");
  // These point into `files`, which outlives the call, so no picture is copied. Parts with another
  // name are ignored.
  std::vector<const RecordedFile*> pictures;
  for (const auto& file : files) {
    if (file.name == "img") pictures.push_back(&file);
  }
  if (pictures.empty()) return failure("没有上传图片");
  std::vector<std::string> digests;
  for (const RecordedFile* file : pictures) digests.push_back(sha256Hex(file->bytes));
  // Held from the repeat check to the commit: otherwise two equal uploads arriving together could
  // both find nothing and both be stored. Hashing is done before, so that other requests do not
  // wait for it.
  auto lock = store_.lock();
  // An app killed while its upload was in flight sends it again; the repeat is the first one.
  if (alreadyKept(param(params, "id"), movieid, digests)) return {{"code", "0"}, {"comment", "上传成功"}};
  // All parts or none: a half-kept upload would tell the sender a lie either way.
  const bool kept = store_.transaction([&] {
    if (!store_.execute("INSERT INTO uploads(account_id, movie_id, type, time) VALUES(?, ?, ?, ?)",
                        {param(params, "id"), movieid, param(params, "type"), nowText()}).ok) {
      return false;
    }
    // SQLite gives the last row inserted on this connection, so this has to come before the parts
    // are inserted, and under the lock.
    const auto row = store_.queryOne("SELECT last_insert_rowid() AS id");
    if (!row) return false;
    const std::string uploadId = columnText(*row, "id");
    for (std::size_t i = 0; i < pictures.size(); ++i) {
      const RecordedFile& file = *pictures[i];
      // Eight placeholders but seven texts: the picture's bytes fill the last one. Positions count
      // from 0 over the "img" parts alone. Returning false takes back the upload row as well.
      if (!store_.storeBlob("INSERT INTO upload_parts(upload_id, position, name, filename, content_type, size, "
                            "sha256, bytes) VALUES(?, ?, ?, ?, ?, ?, ?, ?)",
                            {uploadId, std::to_string(i), file.name, file.filename, file.contentType,
                             std::to_string(file.bytes.size()), digests[i]},
                            file.bytes)) {
        return false;
      }
    }
    return true;
  });
  if (!kept) return failure("上传失败");
  return {{"code", "0"}, {"comment", "上传成功"}};
}

// The lists must agree in length and order: after an upload of A, B, neither B, A nor A alone is a
// repeat. ORDER BY position gives the stored hashes the order they were sent in. The kind of
// upload is not compared.
bool UploadService::alreadyKept(const std::string& account, const std::string& movie,
                                const std::vector<std::string>& digests) const {
  for (const auto& upload :
       store_.query("SELECT id FROM uploads WHERE account_id = ? AND movie_id = ?", {account, movie})) {
    std::vector<std::string> kept;
    for (const auto& part : store_.query("SELECT sha256 FROM upload_parts WHERE upload_id = ? ORDER BY position",
                                         {columnText(upload, "id")})) {
      kept.push_back(columnText(part, "sha256"));
    }
    if (kept == digests) return true;
  }
  return false;
}

nlohmann::json UploadService::uploads() const {
  // One lock spans all the queries, so the uploads and their parts come from the same state.
  auto lock = store_.lock();
  nlohmann::json all = nlohmann::json::array();
  for (const auto& upload : store_.query("SELECT id, account_id, movie_id, type, time FROM uploads ORDER BY id")) {
    nlohmann::json parts = nlohmann::json::array();
    for (const auto& part : store_.query(
             "SELECT name, filename, content_type, size, sha256 FROM upload_parts WHERE upload_id = ? ORDER BY position",
             {columnText(upload, "id")})) {
      parts.push_back({{"name", columnText(part, "name")},
                       {"filename", columnText(part, "filename")},
                       {"contentType", columnText(part, "content_type")},
                       {"size", std::stoll(columnText(part, "size"))},
                       {"sha256", columnText(part, "sha256")}});
    }
    // The "id" given out is the sender's account; the row's own id only orders the uploads and
    // finds their parts.
    all.push_back({{"id", columnText(upload, "account_id")},
                   {"movieid", columnText(upload, "movie_id")},
                   {"type", columnText(upload, "type")},
                   {"time", columnText(upload, "time")},
                   {"parts", std::move(parts)}});
  }
  return all;
}

}  // namespace filmframe::server
