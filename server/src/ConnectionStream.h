#pragma once

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>

namespace filmframe::server {

// How long a reply may go without a byte leaving, shared by every connection of one server.
// A client that stops reading its reply (its window closes) holds the worker that writes it; one
// that makes no progress for `stall` is cut. While other connections wait for a worker, or more
// than `stalledShare` writers already wait on their readers, `crowdedStall` applies instead, so
// writers stuck on slow readers never hold every worker.
struct SendLimits {
  std::chrono::milliseconds stall{2000};
  std::chrono::milliseconds crowdedStall{200};
  int stalledShare = 8;
  std::function<bool()> crowded;  // connections wait for a worker
  std::atomic<int> stalled{0};    // writers waiting on their readers right now
};

// One accepted connection as httplib reads and writes it, with the bounds the library lacks:
// - a request head is read up to kHeadLimit bytes, after which reads fail, so a line that never
//   ends (a body sent where a head was expected) cannot grow in memory;
// - a write that makes no progress for the allowed stall (SendLimits) fails, and the connection
//   is given up;
// - writing never asks whether the client still sends: one that half-closed after its request
//   still gets its reply;
// - a request line longer than httplib takes (8 KB, fixed when the library was built) reaches
//   it without its query, which longTarget() keeps: the app sends every form, long feedback
//   included, as a query.
// A worker serves one connection at a time; current() is the one the calling worker serves, so a
// handler can ask for the connection to close after its reply.
class ConnectionStream : public httplib::Stream {
 public:
  static constexpr std::size_t kHeadLimit = 64 * 1024;
  static constexpr std::size_t kLibraryLineLimit = 8192;

  ConnectionStream(int socket, std::chrono::milliseconds readTimeout, SendLimits& limits);
  ~ConnectionStream() override;
  ConnectionStream(const ConnectionStream&) = delete;
  ConnectionStream& operator=(const ConnectionStream&) = delete;

  // The connection the calling worker serves, nullptr outside one.
  static ConnectionStream* current();

  // Waits up to `idle` for the next request's first byte (true), or for the client to leave or
  // `stopping` to say so (false).
  bool waitForRequest(std::chrono::milliseconds idle, const std::function<bool()>& stopping);
  // A new request head starts (its request line is read ahead, see longTarget()) / its head has
  // been read.
  void beginRequest();
  void endHead() { inHead_ = false; }
  // The whole target of the current request when its request line was too long for httplib,
  // which then saw the target without its query.
  const std::optional<std::string>& longTarget() const { return longTarget_; }
  bool inHead() const { return inHead_; }

  // After this reply no other request is read on the connection: what the client still sends
  // (the rest of a refused body) is never taken for a request.
  void closeAfterReply() { closing_ = true; }
  bool closing() const { return closing_; }
  // Whether a write was given up on: the connection is to be reset, not closed in order (its
  // reply would sit in the kernel for as long as the client does not read).
  bool abandoned() const { return abandoned_; }
  // Ends the connection. One closing after a refusal first lets the client's last bytes arrive
  // (briefly, without keeping them), so that its reply is not lost to a reset.
  void finish(const std::function<bool()>& crowded);

  bool is_readable() const override;
  bool is_writable() const override;
  ssize_t read(char* ptr, std::size_t size) override;
  ssize_t write(const char* ptr, std::size_t size) override;
  void get_remote_ip_and_port(std::string& ip, int& port) const override;
  void get_local_ip_and_port(std::string& ip, int& port) const override;
  socket_t socket() const override { return socket_; }

 private:
  // Reads ahead up to the end of the request line, and shortens one httplib would refuse.
  void readRequestLine();
  // More bytes from the socket into the buffer: false on its end, an error or the time-out.
  bool fill();
  // Waits for the socket to accept more; false once the stall allowed is spent.
  bool waitWritable(std::chrono::steady_clock::time_point lastProgress);

  const int socket_;
  const std::chrono::milliseconds readTimeout_;
  SendLimits& limits_;
  // Read from the socket and not yet handed out; a request line read ahead waits here too.
  std::string buffer_;
  std::size_t offset_ = 0;
  std::optional<std::string> longTarget_;
  bool inHead_ = true;
  std::size_t headRead_ = 0;
  bool closing_ = false;
  bool abandoned_ = false;
  ConnectionStream* previous_ = nullptr;
};

}  // namespace filmframe::server
