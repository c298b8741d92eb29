#pragma once

#include <string>
#include <utility>

namespace kit {

// A font request: family name, size in points, weight. Families are matched through the bundled
// fontconfig set (FontSetup), so "Helvetica", "PingFang SC", "Avenir" and "sans-serif" all resolve
// to the same pinned faces on every machine; CJK text falls back to the bundled CJK face.
class Font {
 public:
  Font() = default;
  Font(std::string family, double pointSize, bool bold = false)
      : family_(std::move(family)), size_(pointSize), bold_(bold) {}

  static Font systemFont(double pointSize);
  static Font boldSystemFont(double pointSize);
  // The family the system font asks for.
  static const char* systemFamily();

  const std::string& family() const { return family_; }
  double pointSize() const { return size_; }
  bool isBold() const { return bold_; }
  Font withSize(double pointSize) const { return Font(family_, pointSize, bold_); }
  Font withBold(bool bold) const { return Font(family_, size_, bold); }
  friend bool operator==(const Font&, const Font&) = default;

  // Metrics of the resolved face in points (unhinted, independent of the drawing scale).
  double ascent() const;
  double descent() const;
  double lineHeight() const;  // ascent + descent
  // The family fontconfig actually picked for this font's family (e.g. "DejaVu Sans").
  std::string resolvedFamily() const;

  // "Family Bold 12.5" for Pango.
  std::string description() const;

 private:
  std::string family_ = systemFamily();
  double size_ = 17;
  bool bold_ = false;
};

}  // namespace kit
