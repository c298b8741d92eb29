#pragma once

#include <jpeglib.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <vector>

namespace testsupport {

// A plain grey JPEG far bigger than any screen, written a row at a time so the test never holds
// the picture: `width` x `height` beyond what the decoders take whole (2^27 pixels) shows that a
// screen reads it scaled, or not at all.
inline bool writeBigGreyJpeg(const std::filesystem::path& file, int width, int height, unsigned char level) {
  std::filesystem::create_directories(file.parent_path());
  std::unique_ptr<FILE, int (*)(FILE*)> out(std::fopen(file.c_str(), "wb"), std::fclose);
  if (!out) return false;
  jpeg_compress_struct cinfo{};
  jpeg_error_mgr errors{};
  cinfo.err = jpeg_std_error(&errors);
  jpeg_create_compress(&cinfo);
  jpeg_stdio_dest(&cinfo, out.get());
  cinfo.image_width = static_cast<JDIMENSION>(width);
  cinfo.image_height = static_cast<JDIMENSION>(height);
  cinfo.input_components = 1;
  cinfo.in_color_space = JCS_GRAYSCALE;
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, 50, TRUE);
  jpeg_start_compress(&cinfo, TRUE);
  std::vector<unsigned char> row(static_cast<std::size_t>(width), level);
  JSAMPROW rows[1] = {row.data()};
  while (cinfo.next_scanline < cinfo.image_height) jpeg_write_scanlines(&cinfo, rows, 1);
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  return true;
}

}  // namespace testsupport
