/*
 * Gathers bytes in an anonymous private mapping that `append` enlarges as pieces arrive and `take`
 * copies out before giving it back. `size_` never exceeds `capacity_`, nor `capacity_` the limit;
 * mapping, growing and unmapping all round the capacity to whole pages in the same way.
 */
#include "kit/net/ReplyBody.h"

#include <algorithm>
#include <cstring>

#include <sys/mman.h>
#include <unistd.h>

#include "kit/foundation/Log.h"

namespace kit {
namespace {

// Most API replies fit in the first mapping.
constexpr std::size_t kFirstCapacity = 64 * 1024;

std::size_t pageRounded(std::size_t bytes) {
  static const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  return (bytes + page - 1) / page * page;
}

}  // namespace

ReplyBody::ReplyBody(std::size_t limit) : limit_(limit) {}

ReplyBody::~ReplyBody() { release(); }

void ReplyBody::reserve(std::size_t bytes) {
  if (bytes > capacity_ && bytes <= limit_) growTo(bytes);
}

bool ReplyBody::append(const char* data, std::size_t bytes) {
  if (bytes == 0) return true;
  // Written as a subtraction because `size_ + bytes` could wrap for a huge piece, while the limit
  // is never below `size_`.
  if (bytes > limit_ - size_) {
    release();
    return false;
  }
  if (size_ + bytes > capacity_) {
    // Doubling, but never past the cap: the last step stops at the cap itself.
    const std::size_t wanted = std::max({size_ + bytes, capacity_ * 2, kFirstCapacity});
    // With 60 KiB held in 64 and 10 more arriving, 128 KiB is asked for, or 100 if that is the
    // limit.
    if (!growTo(std::min(wanted, limit_))) {
      release();
      return false;
    }
  }
  std::memcpy(data_ + size_, data, bytes);
  size_ += bytes;
  return true;
}

std::string ReplyBody::take() {
  std::string bytes(data_ ? data_ : "", size_);
  release();
  return bytes;
}

void ReplyBody::release() {
  if (data_) ::munmap(data_, pageRounded(capacity_));
  data_ = nullptr;
  size_ = 0;
  capacity_ = 0;
}

bool ReplyBody::growTo(std::size_t capacity) {
  const std::size_t length = pageRounded(capacity);
  // `mremap` may move the pages, so pointers into the old ones are void after growth; if it fails,
  // the old mapping stays and `data_` still owns it.
  void* grown = data_ ? ::mremap(data_, pageRounded(capacity_), length, MREMAP_MAYMOVE)
                      : ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (grown == MAP_FAILED) {
    Log::line("ReplyBody: no memory for a reply of " + std::to_string(capacity) + " bytes");
    return false;
  }
  data_ = static_cast<char*>(grown);
  capacity_ = capacity;
  return true;
}

}  // namespace kit
