/*
 * Gives the server tests their ways in and their ways to judge what comes out: JSON requests
 * through the fixture's client, throwaway data folders, plain sockets and picture decoders. The
 * socket path runs from rawGet through rawSend to connectLoopback and gathers the reply as
 * unparsed bytes, which RawExchange splits on demand. The decoders turn JPEG or PNG bytes into one
 * packed pixel layout that DecodedPicture::at indexes, and report bad input as an empty optional
 * instead of throwing.
 */
#include "ServerTestSupport.h"

#include <arpa/inet.h>
#include <jpeglib.h>
#include <netinet/in.h>
#include <png.h>
#include <sys/socket.h>
#include <unistd.h>

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <fstream>

namespace filmframe::server::testing {

// A missing reply fails the test and gives null; a reply that is not JSON gives null without a
// failure of its own.
nlohmann::json ServerTest::getJson(const std::string& path, const httplib::Params& params) {
  auto result = client().Get(path.c_str(), params, httplib::Headers{});
  if (!result) {
    ADD_FAILURE() << "no reply for " << path << ": " << httplib::to_string(result.error());
    return nullptr;
  }
  auto value = nlohmann::json::parse(result->body, nullptr, false);
  return value.is_discarded() ? nlohmann::json() : value;
}

TempDataDir::TempDataDir() {
  // mkdtemp replaces the X's in place, so the pattern has to be a writable string.
  std::string pattern =
      (std::filesystem::temp_directory_path() / "filmframe-server-data-XXXXXX").string();
  const char* made = mkdtemp(pattern.data());
  if (!made) throw std::runtime_error("mkdtemp failed");
  path_ = made;
}

TempDataDir::~TempDataDir() {
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

void TempDataDir::write(const std::filesystem::path& relative, const std::string& text) const {
  const auto file = path_ / relative;
  std::filesystem::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << text;
}

std::string RawExchange::headers() const {
  const auto end = bytes.find("\r\n\r\n");
  return end == std::string::npos ? bytes : bytes.substr(0, end);
}

std::string RawExchange::body() const {
  const auto end = bytes.find("\r\n\r\n");
  return end == std::string::npos ? std::string() : bytes.substr(end + 4);
}

// The name must match in this exact spelling; stoul stops at the line end, so "Content-Length:
// 42\r\n" gives 42.
std::optional<std::size_t> RawExchange::contentLength() const {
  const std::string head = headers();
  const std::string key = "Content-Length: ";
  const auto at = head.find(key);
  if (at == std::string::npos) return std::nullopt;
  return std::stoul(head.substr(at + key.size()));
}

RawExchange rawGet(int port, const std::string& target, std::chrono::milliseconds timeout) {
  // rawSend reads until the server closes, so without "Connection: close" a kept-alive connection
  // would last until the time-out.
  return rawSend(port, "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n", timeout);
}

// The caller owns the returned descriptor and has to close it.
int connectLoopback(int port, int receiveBuffer) {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return -1;
  if (receiveBuffer > 0) setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  inet_pton(AF_INET, "127.0.0.1", &address.sin_addr);
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

// If connecting or sending fails, the exchange comes back with no bytes and closedByServer false;
// elapsed is filled in either way.
RawExchange rawSend(int port, const std::string& request, std::chrono::milliseconds timeout) {
  RawExchange exchange;
  const auto started = std::chrono::steady_clock::now();
  const int fd = connectLoopback(port);
  if (fd >= 0) {
    timeval tv{};
    // 1500 ms becomes 1 s and 500000 µs. The limit applies to each recv, so it starts again after
    // every piece received.
    tv.tv_sec = static_cast<time_t>(timeout.count() / 1000);
    tv.tv_usec = static_cast<suseconds_t>((timeout.count() % 1000) * 1000);
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    // MSG_NOSIGNAL turns a write to a closed connection into an error instead of a SIGPIPE that
    // would end the test process.
    if (send(fd, request.data(), request.size(), MSG_NOSIGNAL) ==
        static_cast<ssize_t>(request.size())) {
      char buffer[4096];
      while (true) {
        const ssize_t got = recv(fd, buffer, sizeof buffer, 0);
        if (got > 0) {
          exchange.bytes.append(buffer, static_cast<std::size_t>(got));
          continue;
        }
        // 0 is an orderly close, ECONNRESET an abrupt one; a time-out is neither.
        exchange.closedByServer = got == 0 || errno == ECONNRESET;
        break;
      }
    }
    close(fd);
  }
  exchange.elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now() - started);
  return exchange;
}

namespace {

// manager has to stay the first member: onJpegError casts the library's pointer to it back to the
// whole struct.
struct JpegError {
  jpeg_error_mgr manager;
  std::jmp_buf jump;
};

void onJpegError(j_common_ptr info) {
  std::longjmp(reinterpret_cast<JpegError*>(info->err)->jump, 1);
}

}  // namespace

std::optional<DecodedPicture> decodeJpeg(const std::string& bytes) {
  jpeg_decompress_struct info{};
  JpegError error{};
  info.err = jpeg_std_error(&error.manager);
  // libjpeg's default error_exit ends the process; this one jumps back to the setjmp below.
  error.manager.error_exit = onJpegError;
  DecodedPicture picture;
  if (setjmp(error.jump)) {
    jpeg_destroy_decompress(&info);
    return std::nullopt;
  }
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(bytes.data()),
               static_cast<unsigned long>(bytes.size()));
  if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK) {
    jpeg_destroy_decompress(&info);
    return std::nullopt;
  }
  // Reading the header sets the default output colours, so this has to come after it and before
  // decompression starts.
  info.out_color_space = JCS_RGB;
  jpeg_start_decompress(&info);
  picture.width = static_cast<int>(info.output_width);
  picture.height = static_cast<int>(info.output_height);
  picture.channels = info.output_components;
  picture.pixels.resize(static_cast<std::size_t>(picture.width) * picture.height *
                        picture.channels);
  while (info.output_scanline < info.output_height) {
    // Rows are packed without padding: in a picture 32 wide, row 5 starts at byte 5 * 32 * 3 =
    // 480.
    JSAMPROW row = reinterpret_cast<JSAMPROW>(picture.pixels.data()) +
                   std::size_t{info.output_scanline} * picture.width * picture.channels;
    jpeg_read_scanlines(&info, &row, 1);
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  return picture;
}

// x and y must lie inside the picture. With width 10 and 4 channels, (3, 2) starts at byte (2 * 10
// + 3) * 4 = 92.
std::array<int, 4> DecodedPicture::at(int x, int y) const {
  const auto* p = reinterpret_cast<const unsigned char*>(pixels.data()) +
                  (static_cast<std::size_t>(y) * width + x) * channels;
  return {p[0], p[1], p[2], channels == 4 ? p[3] : 255};
}

std::optional<DecodedPicture> decodePng(const std::string& bytes, bool alpha) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) return std::nullopt;
  // The format is chosen between the two read calls; libpng converts to it, and PNG_IMAGE_SIZE
  // depends on it.
  image.format = alpha ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
  DecodedPicture picture;
  picture.width = static_cast<int>(image.width);
  picture.height = static_cast<int>(image.height);
  picture.channels = alpha ? 4 : 3;
  picture.pixels.resize(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, picture.pixels.data(), 0, nullptr)) {
    png_image_free(&image);
    return std::nullopt;
  }
  return picture;
}

std::optional<DecodedPicture> decodeRgba(const std::string& bytes) {
  if (bytes.size() > 8 && bytes.compare(1, 3, "PNG") == 0) return decodePng(bytes, true);
  auto jpeg = decodeJpeg(bytes);
  if (!jpeg) return std::nullopt;
  DecodedPicture picture{jpeg->width, jpeg->height, 4, {}};
  picture.pixels.reserve(jpeg->pixels.size() / 3 * 4);
  // Each RGB triple gains an opaque alpha byte, so 6 bytes become 8.
  for (std::size_t i = 0; i + 2 < jpeg->pixels.size(); i += 3) {
    picture.pixels.append(jpeg->pixels, i, 3);
    picture.pixels.push_back(static_cast<char>(255));
  }
  return picture;
}

}  // namespace filmframe::server::testing
