/*
 * Carries one accepted socket for httplib, with a buffer between the kernel and the library's
 * reads. The expected order is waitForRequest(), beginRequest(), the library's reads and writes,
 * and finish() at the end. The request line is read ahead and may be shortened inside the buffer,
 * which read() empties before it asks the socket for more. Writes go straight to the socket and
 * wait in slices, under limits shared through SendLimits. A write given up on only sets a flag,
 * which finish() turns into a reset.
 */
#include "ConnectionStream.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace filmframe::server {

namespace {

using Clock = std::chrono::steady_clock;

// Waits are cut into slices this long, so a server that stops is noticed.
constexpr auto kSlice = std::chrono::milliseconds(50);
// How long a connection closed after a refusal may still bring the rest of its body.
constexpr auto kLinger = std::chrono::milliseconds(1000);
// Used instead of kLinger while the callback given to finish() reports a crowd, since the drain
// holds its thread for as long as it lasts.
constexpr auto kCrowdedLinger = std::chrono::milliseconds(100);

thread_local ConnectionStream* tCurrent = nullptr;

// Returns the ready events, 0 on time-out or a negative value on error, so callers test for below
// zero before they test bits. An interrupted poll starts again with the full wait.
int pollFor(int socket, short events, std::chrono::milliseconds wait) {
  pollfd entry{socket, events, 0};
  int ready;
  do {
    ready = ::poll(&entry, 1, static_cast<int>(std::max<long long>(wait.count(), 0)));
  } while (ready < 0 && errno == EINTR);
  if (ready <= 0) return ready;
  return entry.revents;
}

int milliseconds(Clock::duration span) {
  return static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(span).count());
}

void addressOf(const sockaddr_storage& address, std::string& ip, int& port) {
  char text[INET6_ADDRSTRLEN] = {};
  if (address.ss_family == AF_INET) {
    const auto& v4 = reinterpret_cast<const sockaddr_in&>(address);
    inet_ntop(AF_INET, &v4.sin_addr, text, sizeof text);
    port = ntohs(v4.sin_port);
  } else if (address.ss_family == AF_INET6) {
    const auto& v6 = reinterpret_cast<const sockaddr_in6&>(address);
    inet_ntop(AF_INET6, &v6.sin6_addr, text, sizeof text);
    port = ntohs(v6.sin6_port);
  }
  ip = text;
}

}  // namespace

// The stream registers itself for the calling thread and remembers the one before, so it must be
// destroyed on the same thread, in reverse order of construction.
ConnectionStream::ConnectionStream(int socket, std::chrono::milliseconds readTimeout, SendLimits& limits)
    : socket_(socket), readTimeout_(readTimeout), limits_(limits), previous_(tCurrent) {
  tCurrent = this;
}

ConnectionStream::~ConnectionStream() { tCurrent = previous_; }

ConnectionStream* ConnectionStream::current() { return tCurrent; }

bool ConnectionStream::waitForRequest(std::chrono::milliseconds idle, const std::function<bool()>& stopping) {
  // Bytes of the next request may have arrived together with the last one; poll would not report
  // them, as they have left the kernel.
  if (offset_ < buffer_.size()) return true;
  const auto deadline = Clock::now() + idle;
  while (!stopping()) {
    const auto left = deadline - Clock::now();
    if (left <= Clock::duration::zero()) return false;
    // The cast drops fractions, so the added millisecond keeps a rest of 0.4 ms from becoming a
    // poll of 0 that spins.
    const int ready = pollFor(socket_, POLLIN, std::min<std::chrono::milliseconds>(
                                                   kSlice, std::chrono::duration_cast<std::chrono::milliseconds>(left) +
                                                               std::chrono::milliseconds(1)));
    if (ready < 0) return false;
    if (ready & (POLLIN | POLLHUP | POLLERR)) return !(ready & POLLNVAL);
  }
  return false;
}

void ConnectionStream::beginRequest() {
  inHead_ = true;
  headRead_ = 0;
  longTarget_.reset();
  readRequestLine();
}

void ConnectionStream::readRequestLine() {
  std::size_t end;
  while ((end = buffer_.find("\r\n", offset_)) == std::string::npos) {
    if (buffer_.size() - offset_ > kHeadLimit || !fill()) return;
  }
  const std::size_t length = end + 2 - offset_;
  if (length <= kLibraryLineLimit) return;
  // "METHOD TARGET VERSION": the target loses its query, and the handler gets it back.
  const std::string line = buffer_.substr(offset_, end - offset_);
  const std::size_t first = line.find(' ');
  const std::size_t last = line.rfind(' ');
  if (first == std::string::npos || last <= first + 1) return;
  const std::string target = line.substr(first + 1, last - first - 1);
  const std::size_t query = target.find('?');
  // Gives up when the line would still be too long without its query. For a 9000-byte line with an
  // 8986-byte target and '?' at 20, the shortened line is 20 + 2 + 14 = 36 bytes, line end
  // included, and fits.
  if (query == std::string::npos || query + 2 + line.size() - target.size() > kLibraryLineLimit) return;
  longTarget_ = target;
  buffer_.replace(offset_, end - offset_, line.substr(0, first + 1) + target.substr(0, query) + line.substr(last));
}

bool ConnectionStream::fill() {
  if (!is_readable()) return false;
  if (offset_ == buffer_.size()) {
    buffer_.clear();
    offset_ = 0;
  }
  char bytes[4096];
  ssize_t got;
  do {
    got = ::recv(socket_, bytes, sizeof bytes, 0);
  } while (got < 0 && errno == EINTR);
  if (got <= 0) return false;
  buffer_.append(bytes, static_cast<std::size_t>(got));
  return true;
}

void ConnectionStream::finish(const std::function<bool()>& crowded) {
  if (abandoned_) {
    // Lingering for zero seconds makes the later close drop unsent data and send a reset.
    const linger reset{1, 0};
    setsockopt(socket_, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
    return;
  }
  if (!closing_) return;
  // The reply is out; the client sees the end of it, and what it still sends is read and dropped
  // until it stops or the time is up.
  ::shutdown(socket_, SHUT_WR);
  const auto deadline = Clock::now() + (crowded && crowded() ? kCrowdedLinger : kLinger);
  char sink[16384];
  for (;;) {
    const auto left = deadline - Clock::now();
    if (left <= Clock::duration::zero()) return;
    const int ready = pollFor(socket_, POLLIN, std::chrono::duration_cast<std::chrono::milliseconds>(left));
    if (ready <= 0) return;
    const ssize_t got = ::recv(socket_, sink, sizeof sink, MSG_DONTWAIT);
    if (got == 0 || (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) return;
  }
}

bool ConnectionStream::is_readable() const {
  if (offset_ < buffer_.size()) return true;
  const int ready = pollFor(socket_, POLLIN, readTimeout_);
  return ready > 0 && !(ready & POLLNVAL);
}

// Not whether the client still sends (httplib's own stream asks that, and so never answers a
// client that half-closed after its request): only whether the connection has failed.
bool ConnectionStream::is_writable() const {
  // With no events asked for, poll still reports errors and hang-ups; a hang-up alone is passed
  // over.
  const int ready = pollFor(socket_, 0, std::chrono::milliseconds(0));
  return ready >= 0 && !(ready & (POLLERR | POLLNVAL));
}

ssize_t ConnectionStream::read(char* ptr, std::size_t size) {
  if (inHead_ && headRead_ >= kHeadLimit) return -1;
  if (offset_ >= buffer_.size()) {
    if (!is_readable()) return -1;
    buffer_.clear();
    offset_ = 0;
    buffer_.resize(4096);
    ssize_t got;
    do {
      got = ::recv(socket_, buffer_.data(), buffer_.size(), 0);
    } while (got < 0 && errno == EINTR);
    buffer_.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
    if (got <= 0) return got;
  }
  std::size_t count = std::min(size, buffer_.size() - offset_);
  if (inHead_) {
    // Stops exactly at the limit: with 65000 bytes of head handed out, at most 536 more follow,
    // and the next read in the head fails.
    count = std::min(count, kHeadLimit - headRead_);
    headRead_ += count;
  }
  std::memcpy(ptr, buffer_.data() + offset_, count);
  offset_ += count;
  return static_cast<ssize_t>(count);
}

ssize_t ConnectionStream::write(const char* ptr, std::size_t size) {
  const auto started = Clock::now();
  for (;;) {
    // MSG_NOSIGNAL turns a closed peer into an error instead of a SIGPIPE, which by default ends
    // the process. A partial send returns its count, so the stall clock starts afresh with the
    // next call.
    const ssize_t sent = ::send(socket_, ptr, size, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (sent >= 0) return sent;
    if (errno == EINTR) continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK) return -1;
    if (!waitWritable(started)) {
      abandoned_ = true;
      return -1;
    }
  }
}

bool ConnectionStream::waitWritable(Clock::time_point lastProgress) {
  ++limits_.stalled;
  bool writable = false;
  for (;;) {
    // Asked anew in every slice, so a writer's limit can shrink while it waits: with the defaults,
    // one stuck for 500 ms is given up once a crowd appears. The count includes this writer, so
    // the ninth is the first past a share of 8.
    const bool crowded = limits_.stalled > limits_.stalledShare || (limits_.crowded && limits_.crowded());
    const auto allowed = crowded ? limits_.crowdedStall : limits_.stall;
    const auto left = lastProgress + allowed - Clock::now();
    if (left <= Clock::duration::zero()) break;
    const int ready = pollFor(socket_, POLLOUT, std::min<std::chrono::milliseconds>(
                                                    kSlice, std::chrono::milliseconds(milliseconds(left) + 1)));
    if (ready < 0 || (ready & (POLLERR | POLLNVAL))) break;
    if (ready & POLLOUT) {
      writable = true;
      break;
    }
  }
  // Every way out of the loop is a break, so the count is taken back on success and failure alike.
  --limits_.stalled;
  return writable;
}

void ConnectionStream::get_remote_ip_and_port(std::string& ip, int& port) const {
  sockaddr_storage address{};
  socklen_t size = sizeof address;
  if (getpeername(socket_, reinterpret_cast<sockaddr*>(&address), &size) == 0) addressOf(address, ip, port);
}

void ConnectionStream::get_local_ip_and_port(std::string& ip, int& port) const {
  sockaddr_storage address{};
  socklen_t size = sizeof address;
  if (getsockname(socket_, reinterpret_cast<sockaddr*>(&address), &size) == 0) addressOf(address, ip, port);
}

}  // namespace filmframe::server
