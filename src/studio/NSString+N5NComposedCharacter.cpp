#include "studio/NSString+N5NComposedCharacter.h"

#include <vector>

#include "kit/foundation/Text.h"

namespace N5NComposedCharacter {

namespace {

constexpr const char* kFlags[] = {"CN", "DE", "ES", "FR", "GB", "IT", "JP", "KR", "RU", "US"};

struct Sequence {
  std::size_t loc = 0;  // UTF-16
  std::size_t len = 0;
  char letter = 0;  // a regional indicator's letter, 0 for any other sequence
};

bool isIndicatorAt(const std::u16string& units, std::size_t i) {
  return i + 1 < units.size() && units[i] == 0xD83C && units[i + 1] >= 0xDDE6 && units[i + 1] <= 0xDDFF;
}

// The text's character sequences. ICU keeps any two regional indicators together, so clusters made
// only of indicators are split into single letters first; the flag table pairs them again.
std::vector<Sequence> sequences(std::string_view text) {
  const std::u16string units = kit::text::toUtf16(text);
  std::vector<Sequence> out;
  for (const auto& g : kit::text::graphemes(text)) {
    const std::size_t begin = g.utf16.location, end = g.utf16.location + g.utf16.length;
    bool indicators = g.utf16.length >= 2 && g.utf16.length % 2 == 0;
    for (std::size_t i = begin; indicators && i < end; i += 2) indicators = isIndicatorAt(units, i);
    if (!indicators) {
      out.push_back({begin, g.utf16.length, 0});
      continue;
    }
    for (std::size_t i = begin; i < end; i += 2) {
      out.push_back({i, 2, static_cast<char>('A' + (units[i + 1] - 0xDDE6))});
    }
  }
  return out;
}

bool isFlag(char first, char second) {
  for (const char* flag : kFlags) {
    if (flag[0] == first && flag[1] == second) return true;
  }
  return false;
}

// Walks the sequences counting composed characters; `visit` sees each sequence with the count
// after it and whether a letter is pending, and stops the walk by returning true.
template <typename Visit>
std::size_t walk(const std::vector<Sequence>& all, Visit visit) {
  std::size_t count = 0;
  char pending = 0;
  for (const auto& s : all) {
    if (!s.letter) {
      count += pending ? 2 : 1;
      pending = 0;
    } else if (!pending) {
      pending = s.letter;
    } else {
      count += 1;
      pending = isFlag(pending, s.letter) ? 0 : s.letter;
    }
    if (visit(s, count, pending != 0)) return count;
  }
  return count + (pending ? 1 : 0);
}

}  // namespace

std::size_t composedLength(std::string_view text) {
  return walk(sequences(text), [](const Sequence&, std::size_t, bool) { return false; });
}

std::size_t decomposedIndexFromComposedIndex(std::string_view text, std::size_t index) {
  if (index == 0) return 0;
  const auto all = sequences(text);
  const std::size_t length = walk(all, [](const Sequence&, std::size_t, bool) { return false; });
  if (index > length) return kNotFound;
  if (index == length) return kit::text::utf16Length(text);
  std::size_t answer = kNotFound;
  walk(all, [&](const Sequence& s, std::size_t count, bool pending) {
    if (count < index) return false;
    answer = count == index && !pending ? s.loc + s.len : s.loc;
    return true;
  });
  return answer;
}

kit::TextRange decomposedRangeFromComposedRange(std::string_view text, kit::TextRange range) {
  const std::size_t start = decomposedIndexFromComposedIndex(text, range.location);
  if (start == kNotFound) return {kNotFound, 0};
  const std::size_t length = composedLength(text);
  // The end is kept inside the text; past it the length would come from "not found".
  const std::size_t last = range.length > length - range.location ? length : range.location + range.length;
  return {start, decomposedIndexFromComposedIndex(text, last) - start};
}

std::string substringInComposedRange(std::string_view text, kit::TextRange range) {
  const kit::TextRange units = decomposedRangeFromComposedRange(text, range);
  if (units.location == kNotFound) return {};
  const std::u16string all = kit::text::toUtf16(text);
  return kit::text::fromUtf16(std::u16string_view(all).substr(units.location, units.length));
}

void replaceCharactersInComposedRange(std::string& text, kit::TextRange range, std::string_view replacement) {
  const kit::TextRange units = decomposedRangeFromComposedRange(text, range);
  if (units.location == kNotFound) return;
  std::u16string all = kit::text::toUtf16(text);
  all.replace(units.location, units.length, kit::text::toUtf16(replacement));
  text = kit::text::fromUtf16(all);
}

void insertStringAtComposedIndex(std::string& text, std::string_view insertion, std::size_t index) {
  replaceCharactersInComposedRange(text, {index, 0}, insertion);
}

void deleteCharactersInComposedRange(std::string& text, kit::TextRange range) {
  replaceCharactersInComposedRange(text, range, {});
}

}  // namespace N5NComposedCharacter
