#pragma once

#include <cstddef>
#include <string>

namespace kit {

// A reply's body while it arrives, never larger than its cap.
//
// Its bytes live in pages mapped for this body alone rather than in the allocator's heap: once
// the allocator has freed one multi-megabyte block it serves the next ones from its arenas, which
// keep what they once held, so every refused endless reply would leave the app a few megabytes
// heavier. Mapped pages go back to the system the moment the body is released.
class ReplyBody {
 public:
  explicit ReplyBody(std::size_t limit);
  ~ReplyBody();
  ReplyBody(const ReplyBody&) = delete;
  ReplyBody& operator=(const ReplyBody&) = delete;

  std::size_t size() const { return size_; }
  std::size_t limit() const { return limit_; }

  // Makes room for `bytes` at once, as when the reply announces its length; a length past the
  // cap reserves nothing (the body will be refused as it passes the cap).
  void reserve(std::size_t bytes);
  // Adds a piece. False when the body would pass its cap (or no memory is left): the body is
  // then released, and nothing of it is kept.
  bool append(const char* data, std::size_t bytes);
  // The bytes, in a string of their own size; the body is left empty and its pages go back.
  std::string take();
  // Gives the pages back and keeps nothing.
  void release();

 private:
  bool growTo(std::size_t capacity);

  char* data_ = nullptr;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
  std::size_t limit_;
};

}  // namespace kit
