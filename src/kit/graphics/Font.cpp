/*
 * Answers a font request's questions by turning it into a Pango description and asking the calling
 * thread's own Pango context. Nothing is cached, so each metrics or family query repeats the
 * lookup, and each description made here is freed before returning.
 */
#include "kit/graphics/Font.h"

#include <cstdio>

#include "kit/graphics/FontSystem.h"

namespace kit {

namespace {

struct Metrics {
  double ascent = 0, descent = 0;
};

Metrics metricsOf(const Font& font) {
  PangoContext* ctx = fontsystem::threadContext();
  PangoFontDescription* desc = fontsystem::describe(font);
  // With a null language Pango uses the context's own, which is fixed, so the metrics don't follow
  // the locale.
  PangoFontMetrics* m = pango_context_get_metrics(ctx, desc, nullptr);
  // Pango counts in 1/1024 units: 12800 becomes 12.5 points.
  Metrics out{pango_font_metrics_get_ascent(m) / double(PANGO_SCALE), pango_font_metrics_get_descent(m) / double(PANGO_SCALE)};
  pango_font_metrics_unref(m);
  pango_font_description_free(desc);
  return out;
}

}  // namespace

const char* Font::systemFamily() { return "sans-serif"; }

Font Font::systemFont(double pointSize) { return Font(systemFamily(), pointSize, false); }
Font Font::boldSystemFont(double pointSize) { return Font(systemFamily(), pointSize, true); }

double Font::ascent() const { return metricsOf(*this).ascent; }
double Font::descent() const { return metricsOf(*this).descent; }
double Font::lineHeight() const {
  // One lookup serves both numbers; calling ascent() and descent() would make two.
  const Metrics m = metricsOf(*this);
  return m.ascent + m.descent;
}

std::string Font::resolvedFamily() const {
  PangoContext* ctx = fontsystem::threadContext();
  PangoFontDescription* desc = fontsystem::describe(*this);
  std::string result;
  if (PangoFont* font = pango_context_load_font(ctx, desc)) {
    PangoFontDescription* actual = pango_font_describe(font);
    // The name belongs to `actual`, so it is copied before that is freed; if no font loads, the
    // result stays empty.
    if (const char* family = pango_font_description_get_family(actual)) result = family;
    pango_font_description_free(actual);
    g_object_unref(font);
  }
  pango_font_description_free(desc);
  return result;
}

std::string Font::description() const {
  PangoFontDescription* desc = fontsystem::describe(*this);
  char* text = pango_font_description_to_string(desc);
  std::string out = text ? text : "";
  g_free(text);
  pango_font_description_free(desc);
  return out;
}

}  // namespace kit
