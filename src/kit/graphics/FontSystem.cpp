#include "kit/graphics/FontSystem.h"

#include <fontconfig/fontconfig.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string_view>

#include "kit/foundation/Log.h"
#include "kit/foundation/Paths.h"
#include "kit/graphics/TextLayout.h"

namespace kit {

namespace {

bool gInstalled = false;

std::string resourceDir() { return Paths::resources().string(); }

void install() {
  const std::string file = resourceDir() + "/fonts/fonts.conf";
  std::error_code ec;
  if (!std::filesystem::is_regular_file(file, ec)) {
    Log::line("Fonts: no font configuration at " + file + ", using the system fonts");
    return;
  }
  FcConfig* config = FcConfigCreate();
  if (!config || !FcConfigParseAndLoad(config, reinterpret_cast<const FcChar8*>(file.c_str()), FcTrue) ||
      !FcConfigBuildFonts(config)) {
    Log::line("Fonts: cannot load " + file + ", using the system fonts");
    if (config) FcConfigDestroy(config);
    return;
  }
  // Pango's font maps take the current configuration when they first look for fonts; this runs
  // before any of ours is made.
  FcConfigSetCurrent(config);
  FcConfigDestroy(config);  // the current configuration holds its own reference
  gInstalled = true;
}

// One Pango font map with its context. Pango's font maps are not thread-safe, so each thread that
// lays out text holds one of its own, released when the thread ends.
struct ThreadFonts {
  PangoFontMap* map = nullptr;
  PangoContext* context = nullptr;

  ThreadFonts() {
    installBundledFonts();
    map = pango_cairo_font_map_new_for_font_type(CAIRO_FONT_TYPE_FT);
    if (!map) map = pango_cairo_font_map_new();
    context = makeContext();
  }
  ~ThreadFonts() {
    g_object_unref(context);
    g_object_unref(map);
  }
  ThreadFonts(const ThreadFonts&) = delete;
  ThreadFonts& operator=(const ThreadFonts&) = delete;

  PangoContext* makeContext() {
    PangoContext* ctx = pango_font_map_create_context(map);
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_subpixel_order(options, CAIRO_SUBPIXEL_ORDER_DEFAULT);
    pango_cairo_context_set_font_options(ctx, options);
    cairo_font_options_destroy(options);
    pango_cairo_context_set_resolution(ctx, 72);  // one point is one unit
    pango_context_set_round_glyph_positions(ctx, FALSE);
    // A fixed language, so the machine's locale does not change which face covers what.
    pango_context_set_language(ctx, pango_language_from_string("en-us"));
    return ctx;
  }
};

ThreadFonts& threadFonts() {
  thread_local ThreadFonts fonts;
  return fonts;
}

}  // namespace

bool installBundledFonts() {
  static std::once_flag once;
  std::call_once(once, install);
  return gInstalled;
}

namespace fontsystem {

PangoContext* threadContext() { return threadFonts().context; }

PangoFontDescription* describe(const Font& font) {
  std::string family = font.family();
  bool bold = font.isBold();
  bool italic = false;
  // PostScript-style names ("TrebuchetMS-Bold") carry the style after the dash.
  if (const auto dash = family.rfind('-'); dash != std::string::npos && dash > 0) {
    const std::string_view style = std::string_view(family).substr(dash + 1);
    const bool known = style == "Bold" || style == "Regular" || style == "Medium" || style == "Light" ||
                       style == "Italic" || style == "BoldItalic" || style == "Semibold" || style == "Heavy" ||
                       style == "Oblique" || style == "BoldOblique" || style == "Thin" || style == "Ultralight";
    if (known) {
      bold = bold || style == "Bold" || style == "BoldItalic" || style == "Semibold" || style == "Heavy" ||
             style == "BoldOblique";
      italic = style.find("Italic") != std::string_view::npos || style.find("Oblique") != std::string_view::npos;
      family.resize(dash);
    }
  }
  PangoFontDescription* desc = pango_font_description_new();
  pango_font_description_set_family(desc, family.empty() ? Font::systemFamily() : family.c_str());
  pango_font_description_set_weight(desc, bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
  pango_font_description_set_style(desc, italic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
  const double size = font.pointSize() > 0 ? font.pointSize() : 17;
  pango_font_description_set_absolute_size(desc, size * PANGO_SCALE);
  return desc;
}

}  // namespace fontsystem
}  // namespace kit

#if defined(__SANITIZE_ADDRESS__)
// Pango matches fonts on helper threads of its own; a match still running when a font map goes
// away, or when the process ends, leaves fontconfig patterns whose element arrays fontconfig
// reaches through offsets, not pointers, so the leak checker cannot see them. They are fontconfig's
// own and bounded by the faces in the bundled set.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
#endif
