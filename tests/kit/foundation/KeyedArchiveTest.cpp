/*
 * Checks that an archived value comes back equal and with its types intact, and that damaged, cut,
 * padded or wrongly shaped bytes read as no value. Most tests pass the output of archivedData to
 * unarchiveObject, either untouched or after altering the bytes, and the first also goes through a
 * file. Where a bad checksum would hide the check being tested, the bytes are sealed through
 * CborEnvelope instead, so only their content is wrong.
 */
#include <gtest/gtest.h>

#include <random>

#include "kit/foundation/CborEnvelope.h"
#include "kit/foundation/KeyedArchive.h"
#include "kit/foundation/Paths.h"

using kit::Bytes;
using kit::KeyedArchive;
using kit::Value;

namespace {

// Holds one entry for each kind of value the round trip must keep, with text that is not UTF-8 and
// binary data containing a zero byte.
Value sampleDictionary() {
  return Value{
      {"title", "电影 stills"},
      {"count", 3},
      {"negative", -17},
      {"ratio", 0.75},
      {"whole", 2.0},
      {"flag", true},
      {"nothing", nullptr},
      {"raw", "\xff\xfe not UTF-8"},
      {"thumbnail", kit::dataValue({0x89, 'P', 'N', 'G', 0, 0xff})},
      {"list", Value::array({1, "two", Value{{"three", 3}}})},
  };
}

}  // namespace

TEST(KeyedArchive, RoundTripKeepsEveryTypeExactly) {
  const Value dict = sampleDictionary();
  const auto back = KeyedArchive::unarchiveObject(KeyedArchive::archivedData(dict));
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(*back, dict);
  // Equality alone would let 2.0 come back as the integer 2, because JSON numbers compare by
  // value, so the stored types are checked separately.
  EXPECT_TRUE((*back)["whole"].is_number_float());
  EXPECT_TRUE((*back)["thumbnail"].is_binary());
  EXPECT_EQ((*back)["raw"].get<std::string>(), "\xff\xfe not UTF-8");

  const auto file = kit::Paths::caches() / "templateGeneral" / "archive";
  ASSERT_TRUE(KeyedArchive::archiveRootObject(dict, file));
  EXPECT_EQ(KeyedArchive::unarchiveObjectWithFile(file), dict);
  EXPECT_EQ(KeyedArchive::unarchiveObjectWithFile(file.parent_path() / "missing"), std::nullopt);
  EXPECT_EQ(KeyedArchive::unarchiveObjectWithFile(file.parent_path()), std::nullopt);
}

TEST(KeyedArchive, TruncationAtEveryOffsetAndAppendedBytesReadAsNothing) {
  const Bytes data = KeyedArchive::archivedData(sampleDictionary());
  // The loop stops one short of the full size, so it covers every proper prefix, including no
  // bytes at all.
  for (std::size_t length = 0; length < data.size(); ++length) {
    const Bytes cut(data.begin(), data.begin() + static_cast<std::ptrdiff_t>(length));
    EXPECT_EQ(KeyedArchive::unarchiveObject(cut), std::nullopt) << "cut at " << length;
  }
  Bytes padded = data;
  padded.push_back(0);
  EXPECT_EQ(KeyedArchive::unarchiveObject(padded), std::nullopt);
}

TEST(KeyedArchive, GarbageAndFlippedBitsReadAsNothing) {
  // The fixed seed makes a failing round repeat on the next run.
  std::mt19937 random(20240607);
  for (int round = 0; round < 2000; ++round) {
    Bytes garbage(random() % 200);
    for (auto& b : garbage) b = static_cast<std::uint8_t>(random());
    // Half of them start like an archive, so the header checks are exercised and not just the magic.
    if (round % 2 == 0 && garbage.size() >= 8) {
      // Only the first eight bytes are copied. The length and checksum that follow stay random.
      const Bytes header = KeyedArchive::archivedData(Value::object());
      std::copy(header.begin(), header.begin() + 8, garbage.begin());
    }
    EXPECT_EQ(KeyedArchive::unarchiveObject(garbage), std::nullopt);
  }
  const Bytes data = KeyedArchive::archivedData(sampleDictionary());
  // A step of 7 lands in every byte, since a byte has 8 bits, and keeps changing the position
  // within it: bit 7 is the top bit of byte 0, bit 14 is bit 6 of byte 1, bit 21 is bit 5 of byte
  // 2.
  for (std::size_t bit = 0; bit < data.size() * 8; bit += 7) {
    Bytes flipped = data;
    flipped[bit / 8] ^= static_cast<std::uint8_t>(1u << (bit % 8));
    EXPECT_EQ(KeyedArchive::unarchiveObject(flipped), std::nullopt) << "bit " << bit;
  }
}

TEST(KeyedArchive, WellSealedContentOfTheWrongShapeReadsAsNothing) {
  // A correct checksum does not make content trustworthy: these are sealed properly but are not
  // archives, or would overflow the stack if decoded recursively.
  Bytes deep;
  for (int i = 0; i < 100000; ++i) deep.push_back(0x81);  // array of one element, nested
  // The innermost element is the integer 0, which completes the nesting, so the content is
  // well-formed CBOR of 100001 bytes.
  deep.push_back(0x00);
  // Sealing a null value supplies a valid header. Its payload is cut off, then the length at
  // offset 8 and the checksum at offset 16 are rewritten, low byte first, to describe the deep
  // content. 100001 is 0x186A1, so the length starts A1 86 01.
  Bytes sealedDeep = kit::CborEnvelope::seal("FFKA", Value());
  sealedDeep.resize(kit::CborEnvelope::kHeaderSize);
  for (int i = 0; i < 8; ++i) sealedDeep[8 + i] = static_cast<std::uint8_t>(deep.size() >> (8 * i));
  const auto crc = kit::CborEnvelope::crc32(deep);
  for (int i = 0; i < 4; ++i) sealedDeep[16 + i] = static_cast<std::uint8_t>(crc >> (8 * i));
  sealedDeep.insert(sealedDeep.end(), deep.begin(), deep.end());

  const struct {
    const char* name;
    Bytes bytes;
  } cases[] = {
      {"root is not a dictionary", kit::CborEnvelope::seal("FFKA", Value::array({1}))},
      {"root lacks talkData", kit::CborEnvelope::seal("FFKA", Value{{"other", 1}})},
      {"extra root key", kit::CborEnvelope::seal("FFKA", Value{{"talkData", 1}, {"more", 2}})},
      {"another kind of file", kit::CborEnvelope::seal("FFUD", Value{{"talkData", 1}})},
      {"nesting far too deep", sealedDeep},
  };
  for (const auto& c : cases) EXPECT_EQ(KeyedArchive::unarchiveObject(c.bytes), std::nullopt) << c.name;

  // Nesting within the bound still reads.
  Value nested = 1;
  // The archive's own root dictionary, which holds the value under talkData, adds a level on top
  // of these arrays.
  for (std::size_t i = 0; i < kit::CborEnvelope::kMaxDepth - 2; ++i) nested = Value::array({nested});
  EXPECT_EQ(KeyedArchive::unarchiveObject(KeyedArchive::archivedData(nested)), nested);
}
