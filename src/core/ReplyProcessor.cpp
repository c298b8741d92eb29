#include "core/ReplyProcessor.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

namespace {

enum ByteClass : std::uint8_t { kKeep, kDrop, kLead2, kLead3, kLead4, kInvalid };

// What each byte of a UTF-8 text is: an ASCII byte to keep or to drop, the lead byte of a two,
// three or four byte sequence, or a byte that cannot start a character (continuation bytes, the
// overlong leads C0 and C1, and F5-FF).
constexpr std::array<std::uint8_t, 256> kClass = [] {
  std::array<std::uint8_t, 256> table{};
  for (int c = 0; c < 0x80; ++c) table[c] = kKeep;
  for (int c = 0x09; c <= 0x0D; ++c) table[c] = kDrop;  // tab, LF, VT, FF, CR
  table['|'] = kDrop;
  for (int c = 0x80; c < 0xC2; ++c) table[c] = kInvalid;
  for (int c = 0xC2; c < 0xE0; ++c) table[c] = kLead2;
  for (int c = 0xE0; c < 0xF0; ++c) table[c] = kLead3;
  for (int c = 0xF0; c < 0xF5; ++c) table[c] = kLead4;
  for (int c = 0xF5; c <= 0xFF; ++c) table[c] = kInvalid;
  return table;
}();

constexpr bool isContinuation(std::uint8_t c) { return (c & 0xC0) == 0x80; }

constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
constexpr std::uint64_t kHighs = 0x8080808080808080ULL;

// Whether any byte of `word` is zero (the classic bit trick; exact, no false positives when no
// byte has its high bit set, which the caller checks first).
constexpr bool hasZeroByte(std::uint64_t word) { return ((word - kOnes) & ~word & kHighs) != 0; }

// Whether the eight bytes are all ASCII and none of them is dropped: the common case, copied
// without looking at each byte.
inline bool plainAsciiWord(std::uint64_t word) {
  if (word & kHighs) return false;
  // Bytes 09-0D: those whose value minus 9 is below 5. With no high bits set, subtracting 9 from
  // each byte borrows only out of bytes below 9; those are marked and excused.
  const std::uint64_t below9 = (word + (0x80 - 0x09) * kOnes) ^ kHighs;    // high bit set: byte < 9
  const std::uint64_t below14 = (word + (0x80 - 0x0E) * kOnes) ^ kHighs;   // high bit set: byte < 14
  if ((below14 & ~below9 & kHighs) != 0) return false;
  return !hasZeroByte(word ^ ('|' * kOnes));
}

// Builds the document like nlohmann's own parser, refusing to nest deeper than the limit.
class DepthLimitedBuilder {
 public:
  explicit DepthLimitedBuilder(kit::Value& root) : dom_(root, false) {}

  bool null() { return dom_.null(); }
  bool boolean(bool value) { return dom_.boolean(value); }
  bool number_integer(kit::Value::number_integer_t value) { return dom_.number_integer(value); }
  bool number_unsigned(kit::Value::number_unsigned_t value) { return dom_.number_unsigned(value); }
  bool number_float(kit::Value::number_float_t value, const std::string& text) {
    return dom_.number_float(value, text);
  }
  bool string(std::string& value) { return dom_.string(value); }
  bool binary(kit::Value::binary_t& value) { return dom_.binary(value); }
  bool start_object(std::size_t size) { return ++depth_ <= ReplyProcessor::kMaxDepth && dom_.start_object(size); }
  bool key(std::string& value) { return dom_.key(value); }
  bool end_object() {
    --depth_;
    return dom_.end_object();
  }
  bool start_array(std::size_t size) { return ++depth_ <= ReplyProcessor::kMaxDepth && dom_.start_array(size); }
  bool end_array() {
    --depth_;
    return dom_.end_array();
  }
  template <class Exception>
  bool parse_error(std::size_t position, const std::string& token, const Exception& error) {
    return dom_.parse_error(position, token, error);
  }

 private:
  nlohmann::detail::json_sax_dom_parser<kit::Value> dom_;
  std::size_t depth_ = 0;
};

}  // namespace

std::optional<std::string> ReplyProcessor::clean(std::string_view body) {
  std::string out(body.size(), '\0');
  char* o = out.data();
  const auto* p = reinterpret_cast<const std::uint8_t*>(body.data());
  const auto* const end = p + body.size();

  while (p < end) {
    while (end - p >= 8) {
      std::uint64_t word;
      std::memcpy(&word, p, 8);
      if (!plainAsciiWord(word)) break;
      std::memcpy(o, p, 8);
      o += 8;
      p += 8;
    }
    if (p == end) break;

    const std::uint8_t c = *p;
    switch (kClass[c]) {
      case kKeep:
        *o++ = static_cast<char>(c);
        ++p;
        break;
      case kDrop:
        ++p;
        break;
      case kLead2:
        if (end - p < 2 || !isContinuation(p[1])) return std::nullopt;
        if (c == 0xC2 && p[1] == 0x85) {  // NEL
          p += 2;
          break;
        }
        std::memcpy(o, p, 2);
        o += 2;
        p += 2;
        break;
      case kLead3: {
        if (end - p < 3 || !isContinuation(p[1]) || !isContinuation(p[2])) return std::nullopt;
        // Overlong forms (E0 80-9F) and UTF-16 surrogates (ED A0-BF) are not text.
        if ((c == 0xE0 && p[1] < 0xA0) || (c == 0xED && p[1] > 0x9F)) return std::nullopt;
        if (c == 0xE2 && p[1] == 0x80 && (p[2] == 0xA8 || p[2] == 0xA9)) {  // LS, PS
          p += 3;
          break;
        }
        std::memcpy(o, p, 3);
        o += 3;
        p += 3;
        break;
      }
      case kLead4:
        if (end - p < 4 || !isContinuation(p[1]) || !isContinuation(p[2]) || !isContinuation(p[3]))
          return std::nullopt;
        // Overlong forms (F0 80-8F) and code points past U+10FFFF (F4 90-BF).
        if ((c == 0xF0 && p[1] < 0x90) || (c == 0xF4 && p[1] > 0x8F)) return std::nullopt;
        std::memcpy(o, p, 4);
        o += 4;
        p += 4;
        break;
      default:
        return std::nullopt;
    }
  }
  out.resize(static_cast<std::size_t>(o - out.data()));
  return out;
}

kit::Value ReplyProcessor::parse(std::string_view text) {
  // The parser's lexer takes a NUL byte for the end of the input and would hand back what came
  // before it; JSON never holds a raw NUL, so the whole text is refused instead.
  if (text.find('\0') != std::string_view::npos) return nullptr;
  kit::Value root;
  DepthLimitedBuilder builder(root);
  try {
    if (!kit::Value::sax_parse(text.begin(), text.end(), &builder)) return nullptr;
  } catch (const std::exception&) {
    return nullptr;
  }
  // Replies are read into containers the screens go on to fill in; a bare number, text or bool
  // is no reply the screens know, and takes their no-data path instead of reaching them as itself.
  if (!root.is_structured()) return nullptr;
  return root;
}

std::string_view ReplyProcessor::body(const kit::Value& responseObject) {
  if (responseObject.is_binary()) {
    const auto& bytes = responseObject.get_binary();
    return std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  }
  if (responseObject.is_string()) return responseObject.get_ref<const std::string&>();
  return {};
}

kit::Value ReplyProcessor::process(std::string_view body) {
  const auto text = clean(body);
  if (!text) return nullptr;
  return parse(*text);
}

bool ReplyProcessor::nestsDeeperThan(const kit::Value& value, std::size_t maxDepth) {
  std::vector<std::pair<const kit::Value*, std::size_t>> pending{{&value, 0}};
  while (!pending.empty()) {
    const auto [node, depth] = pending.back();
    pending.pop_back();
    if (!node->is_structured()) continue;
    if (depth + 1 > maxDepth) return true;
    for (const auto& child : *node) pending.emplace_back(&child, depth + 1);
  }
  return false;
}
