/*
 * Turns passwords into scrypt strings that carry their own parameters, and checks passwords
 * against them. Making one draws a fresh random salt, derives 32 bytes and joins the parameters,
 * salt and result with dollar signs. Checking splits the string again, bounds what it reads,
 * derives with the stored salt and parameters, and compares the results. Both paths share one
 * derivation helper, so equal inputs give equal bytes.
 */
#include "PasswordHash.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <algorithm>
#include <cstdint>
#include <iostream>
#include <optional>
#include <vector>

namespace filmframe::server {

namespace {

constexpr const char* kPrefix = "scrypt$";
constexpr int kHighestCost = 20;  // 1 GB: anything above is a broken or hostile state file
constexpr std::size_t kSaltSize = 16;
constexpr std::size_t kHashSize = 32;

std::string hex(const unsigned char* bytes, std::size_t size) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  text.reserve(size * 2);
  for (std::size_t i = 0; i < size; ++i) {
    text += kDigits[bytes[i] >> 4];
    text += kDigits[bytes[i] & 15];
  }
  return text;
}

// Accepts lowercase digits only, as hex() writes them; empty text, an odd length or another
// character gives nothing.
std::optional<std::vector<unsigned char>> unhex(const std::string& text) {
  if (text.empty() || text.size() % 2 != 0) return std::nullopt;
  std::vector<unsigned char> bytes;
  for (std::size_t i = 0; i < text.size(); i += 2) {
    int value = 0;
    for (char c : text.substr(i, 2)) {
      value <<= 4;
      if (c >= '0' && c <= '9')
        value |= c - '0';
      else if (c >= 'a' && c <= 'f')
        value |= c - 'a' + 10;
      else
        return std::nullopt;
    }
    bytes.push_back(static_cast<unsigned char>(value));
  }
  return bytes;
}

std::optional<int> smallNumber(const std::string& text) {
  // Two digits at most, so std::stoi cannot overflow or throw on a long field.
  if (text.empty() || text.size() > 2 || !std::all_of(text.begin(), text.end(), ::isdigit)) return std::nullopt;
  return std::stoi(text);
}

bool derive(const std::string& password, const std::vector<unsigned char>& salt, int cost, int r, int p,
            unsigned char* out, std::size_t size) {
  // Cost is the base-2 logarithm of N: 14 gives 16384, which with r = 8 needs 16 MB, so the limit
  // below comes to 33 MB.
  const std::uint64_t n = std::uint64_t{1} << cost;
  // Room for the N * r * 128 bytes scrypt works in, and a little more.
  const std::uint64_t memory = n * static_cast<std::uint64_t>(r) * 128 * 2 + (1u << 20);
  return EVP_PBE_scrypt(password.data(), password.size(), salt.data(), salt.size(), n, static_cast<std::uint64_t>(r),
                        static_cast<std::uint64_t>(p), memory, out, size) == 1;
}

}  // namespace

std::string PasswordHash::make(const std::string& password, int cost) {
  // Clamped to the range matches() accepts, so a cost of 2 becomes 4 instead of giving a hash that
  // no login could match.
  cost = std::clamp(cost, kLowestCost, kHighestCost);
  std::vector<unsigned char> salt(kSaltSize);
  unsigned char hash[kHashSize];
  // The salt must be filled before derive() reads it; a failed draw skips the derivation.
  if (RAND_bytes(salt.data(), static_cast<int>(salt.size())) != 1 ||
      !derive(password, salt, cost, 8, 1, hash, sizeof hash)) {
    std::cerr << "filmframe-server: a password could not be hashed\n";
    return {};
  }
  return std::string(kPrefix) + std::to_string(cost) + "$8$1$" + hex(salt.data(), salt.size()) + "$" +
         hex(hash, sizeof hash);
}

bool PasswordHash::isHash(const std::string& stored) { return stored.rfind(kPrefix, 0) == 0; }

bool PasswordHash::matches(const std::string& password, const std::string& stored) {
  if (!isHash(stored)) return false;
  std::vector<std::string> fields;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = stored.find('$', start);
    // On the last field end is npos, and substr cuts the oversized length to the rest of the text.
    fields.push_back(stored.substr(start, end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  if (fields.size() != 6) return false;
  const auto cost = smallNumber(fields[1]);
  const auto r = smallNumber(fields[2]);
  const auto p = smallNumber(fields[3]);
  const auto salt = unhex(fields[4]);
  const auto expected = unhex(fields[5]);
  if (!cost || !r || !p || !salt || !expected || *cost < kLowestCost || *cost > kHighestCost || *r < 1 || *p < 1 ||
      *p > 4 || expected->size() != kHashSize) {
    return false;
  }
  unsigned char hash[kHashSize];
  if (!derive(password, *salt, *cost, *r, *p, hash, sizeof hash)) return false;
  // Compares in a time that does not depend on where the bytes first differ.
  return CRYPTO_memcmp(hash, expected->data(), kHashSize) == 0;
}

}  // namespace filmframe::server
