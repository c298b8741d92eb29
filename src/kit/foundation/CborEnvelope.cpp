/*
 * Packs a Value into bytes that can be checked on reading, and unpacks them again. Sealing encodes
 * the payload first, because the header carries its length and checksum. Opening tests size,
 * magic, version, length and checksum in that order, and only then lets the CBOR reader build a
 * Value through a parser that counts nesting. The first test that fails ends the call with its own
 * problem text.
 */
#include "kit/foundation/CborEnvelope.h"

#include <array>
#include <exception>

namespace kit {
namespace {

// Appends the lowest byte first whatever the machine's byte order: value 1 with size 4 gives 01 00
// 00 00.
void putLE(Bytes& out, std::uint64_t value, int size) {
  for (int i = 0; i < size; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// Does no bounds check, so `open` compares the size with the header's before any call. Each byte
// is widened before the shift, since shifting an int by up to 56 bits would be undefined.
std::uint64_t getLE(std::span<const std::uint8_t> bytes, std::size_t offset, int size) {
  std::uint64_t value = 0;
  for (int i = 0; i < size; ++i) value |= static_cast<std::uint64_t>(bytes[offset + i]) << (8 * i);
  return value;
}

// The library's DOM builder with a bound on nesting, so a hostile payload cannot exhaust the stack
// of the recursive CBOR reader.
class BoundedDomParser {
 public:
  using number_integer_t = Value::number_integer_t;
  using number_unsigned_t = Value::number_unsigned_t;
  using number_float_t = Value::number_float_t;
  using string_t = Value::string_t;
  using binary_t = Value::binary_t;

  // With false, the DOM builder reports a parse error by its return value instead of throwing.
  explicit BoundedDomParser(Value& root) : dom_(root, false) {}

  bool null() { return dom_.null(); }
  bool boolean(bool v) { return dom_.boolean(v); }
  bool number_integer(number_integer_t v) { return dom_.number_integer(v); }
  bool number_unsigned(number_unsigned_t v) { return dom_.number_unsigned(v); }
  bool number_float(number_float_t v, const string_t& s) { return dom_.number_float(v, s); }
  bool string(string_t& v) { return dom_.string(v); }
  bool binary(binary_t& v) { return dom_.binary(v); }
  bool key(string_t& v) { return dom_.key(v); }
  // The level is counted before the test, so 256 nested containers pass and the 257th returns
  // false, which stops the reader. Arrays share the same count.
  bool start_object(std::size_t n) { return ++depth_ <= CborEnvelope::kMaxDepth && dom_.start_object(n); }
  bool end_object() {
    --depth_;
    return dom_.end_object();
  }
  bool start_array(std::size_t n) { return ++depth_ <= CborEnvelope::kMaxDepth && dom_.start_array(n); }
  bool end_array() {
    --depth_;
    return dom_.end_array();
  }
  template <class Exception>
  bool parse_error(std::size_t position, const std::string& token, const Exception& ex) {
    return dom_.parse_error(position, token, ex);
  }

 private:
  nlohmann::detail::json_sax_dom_parser<Value> dom_;
  std::size_t depth_ = 0;
};

void say(std::string* problem, std::string text) {
  if (problem) *problem = std::move(text);
}

}  // namespace

std::uint32_t CborEnvelope::crc32(std::span<const std::uint8_t> bytes) {
  // Built once, on the first call; the language makes that initialisation safe between threads.
  static const auto table = [] {
    std::array<std::uint32_t, 256> t{};
    for (std::uint32_t i = 0; i < 256; ++i) {
      std::uint32_t c = i;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[i] = c;
    }
    return t;
  }();
  // Starting from all ones makes leading zero bytes count. Empty input gives 0, as the two
  // inversions cancel.
  std::uint32_t crc = 0xFFFFFFFFu;
  for (const std::uint8_t b : bytes) crc = table[(crc ^ b) & 0xFF] ^ (crc >> 8);
  return crc ^ 0xFFFFFFFFu;
}

Bytes CborEnvelope::seal(std::string_view magic, const Value& value) {
  const Bytes payload = Value::to_cbor(value);
  Bytes out;
  out.reserve(kHeaderSize + payload.size());
  // A magic shorter than 4 is padded with spaces and a longer one is cut; `open` compares by the
  // same rule.
  for (std::size_t i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(i < magic.size() ? magic[i] : ' '));
  putLE(out, kVersion, 4);
  putLE(out, payload.size(), 8);
  putLE(out, crc32(payload), 4);
  out.insert(out.end(), payload.begin(), payload.end());
  return out;
}

std::optional<Value> CborEnvelope::open(std::string_view magic, std::span<const std::uint8_t> bytes,
                                        std::string* problem) {
  if (bytes.size() < kHeaderSize) {
    say(problem, bytes.empty() ? "empty" : "shorter than its header");
    return std::nullopt;
  }
  for (std::size_t i = 0; i < 4; ++i) {
    if (bytes[i] != static_cast<std::uint8_t>(i < magic.size() ? magic[i] : ' ')) {
      say(problem, "not a file of this kind");
      return std::nullopt;
    }
  }
  if (getLE(bytes, 4, 4) != kVersion) {
    say(problem, "unknown format version " + std::to_string(getLE(bytes, 4, 4)));
    return std::nullopt;
  }
  const auto payload = bytes.subspan(kHeaderSize);
  // Must match exactly: a 25-byte file has to declare 5.
  if (getLE(bytes, 8, 8) != payload.size()) {
    say(problem, "length does not match (truncated or padded)");
    return std::nullopt;
  }
  if (getLE(bytes, 16, 4) != crc32(payload)) {
    say(problem, "checksum does not match");
    return std::nullopt;
  }
  try {
    Value value;
    BoundedDomParser parser(value);
    // The final true demands that the CBOR item ends where the payload does, so leftover bytes
    // fail.
    if (!Value::sax_parse(payload.data(), payload.data() + payload.size(), &parser, Value::input_format_t::cbor,
                          true)) {
      say(problem, "payload does not decode");
      return std::nullopt;
    }
    // Still needed with parser exceptions off, as building the Value can throw, for instance when
    // memory runs out.
    return value;
  } catch (const std::exception& e) {
    say(problem, std::string("payload does not decode: ") + e.what());
    return std::nullopt;
  }
}

}  // namespace kit
