#include "HttpListener.h"

#include <boost/asio/dispatch.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/string.hpp>
#include <boost/beast/http/error.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/status.hpp>
#include <boost/beast/http/string_body.hpp>

#include <atomic>
#include <iostream>
#include <limits>
#include <optional>
#include <thread>
#include <vector>

#include "UrlCodec.h"

namespace filmframe::server {

namespace net = boost::asio;
namespace http = boost::beast::http;
using tcp = net::ip::tcp;
using boost::system::error_code;

namespace {

// A reply goes out in slices of this, so that a stalled reader is noticed by the slice.
constexpr std::size_t kSlice = 64 * 1024;
// The blanks of an endless reply, one chunk at a time.
constexpr std::size_t kEndlessChunk = 64 * 1024;

std::string reasonOf(int status) {
  const auto reason = http::obsolete_reason(http::int_to_status(static_cast<unsigned>(status)));
  return reason.empty() ? std::string("Unknown") : std::string(reason);
}

std::string headOf(const ServerReply& reply, bool keepAlive, std::optional<std::size_t> length) {
  std::string head = "HTTP/1.1 " + std::to_string(reply.status) + " " + reasonOf(reply.status) + "\r\n";
  if (!reply.contentType.empty()) head += "Content-Type: " + reply.contentType + "\r\n";
  for (const auto& [key, value] : reply.headers) head += key + ": " + value + "\r\n";
  head += length ? "Content-Length: " + std::to_string(*length) + "\r\n" : "Transfer-Encoding: chunked\r\n";
  head += keepAlive ? "Connection: keep-alive\r\n\r\n" : "Connection: close\r\n\r\n";
  return head;
}

ServerReply refusal(int status, const char* comment) {
  ServerReply reply;
  reply.status = status;
  reply.body = std::string(R"({"code":"1","comment":")") + comment + "\"}";
  reply.close = true;
  return reply;
}

}  // namespace

struct HttpListener::Impl {
  Impl(Limits l, Handler h, QuickHandler q)
      : limits(std::move(l)), handler(std::move(h)), quick(std::move(q)), workers(static_cast<std::size_t>(limits.workers)) {
    // A loop of its own per thread: a connection stays on the thread that accepted it, so its
    // steps need no strand and no thread wakes another to run them.
    for (int i = 0; i < std::max(1, limits.loopThreads); ++i) {
      loops.push_back(std::make_unique<net::io_context>(1));
      idle.push_back(net::make_work_guard(*loops.back()));
    }
  }

  // In this order: the loop's pending operations, destroyed with it, end the connections they
  // hold, which still count themselves out.
  Limits limits;
  Handler handler;
  QuickHandler quick;
  std::atomic<std::size_t> connections{0};
  std::atomic<std::size_t> inHand{0};
  std::atomic<bool> stopping{false};
  std::vector<std::unique_ptr<net::io_context>> loops;
  std::size_t nextLoop = 0;
  // A loop without connections yet still runs; gone before the loops.
  std::vector<net::executor_work_guard<net::io_context::executor_type>> idle;
  std::optional<tcp::acceptor> acceptor;
  net::thread_pool workers;
  std::vector<std::thread> threads;

  void accept();
};

// One accepted connection. Everything it does runs on its loop's one thread; it lives as long as an
// operation, a timer or a worker holds it.
class HttpListener::Connection : public std::enable_shared_from_this<Connection> {
 public:
  Connection(Impl& impl, tcp::socket socket)
      : impl_(impl), socket_(std::move(socket)), deadline_(socket_.get_executor()), delay_(socket_.get_executor()) {
    ++impl_.connections;
    error_code ignored;
    const auto peer = socket_.remote_endpoint(ignored);
    remoteAddress_ = peer.address().to_string(ignored);
    remotePort_ = peer.port();
    socket_.set_option(tcp::no_delay(true), ignored);
  }
  ~Connection() { --impl_.connections; }

  void start() { awaitRequest(impl_.limits.requestTime); }
  tcp::socket::executor_type executor() { return socket_.get_executor(); }

 private:
  // Until the first byte of a request (or the end of the connection), at most `idle`; then the
  // whole request within the request time.
  void awaitRequest(std::chrono::milliseconds idle) {
    if (buffer_.size() > 0) return readHead();
    arm(idle);
    socket_.async_wait(tcp::socket::wait_read, [self = shared_from_this()](error_code error) {
      if (error) return self->close();
      self->readHead();
    });
  }

  void readHead() {
    arm(impl_.limits.requestTime);
    parser_.emplace();
    parser_->header_limit(static_cast<std::uint32_t>(impl_.limits.headBytes));
    // The route's cap is known once the head is: until then nothing refuses a length.
    parser_->body_limit(std::numeric_limits<std::uint64_t>::max());
    http::async_read_header(socket_, buffer_, *parser_, [self = shared_from_this()](error_code error, std::size_t) {
      self->onHead(error);
    });
  }

  void onHead(error_code error) {
    if (error == http::error::header_limit) return send(refusal(431, "请求头过大"), false);
    if (error && isBroken(error)) return send(refusal(400, "请求格式错误"), false);
    if (error) return close();
    auto& head = parser_->get();
    path_ = std::string(head.target().substr(0, head.target().find('?')));
    const std::size_t cap = impl_.limits.bodyBytes ? impl_.limits.bodyBytes(path_) : std::size_t{2} << 20;
    const auto length = parser_->content_length();
    if (length && *length > cap) return send(refusal(413, "请求内容过大"), false);
    parser_->body_limit(cap);
    const auto expect = head[http::field::expect];
    if (boost::beast::iequals(expect, "100-continue") && !parser_->is_done()) {
      auto text = std::make_shared<std::string>("HTTP/1.1 100 Continue\r\n\r\n");
      net::async_write(socket_, net::buffer(*text), [self = shared_from_this(), text](error_code error, std::size_t) {
        if (error) return self->close();
        self->readBody();
      });
      return;
    }
    readBody();
  }

  void readBody() {
    http::async_read(socket_, buffer_, *parser_, [self = shared_from_this()](error_code error, std::size_t) {
      self->onBody(error);
    });
  }

  static bool isBroken(error_code error) {
    return error.category() == http::make_error_code(http::error::bad_target).category() &&
           error != http::error::end_of_stream && error != http::error::partial_message;
  }

  void onBody(error_code error) {
    if (error == http::error::body_limit) return send(refusal(413, "请求内容过大"), false);
    if (error && isBroken(error)) return send(refusal(400, "请求内容不完整"), false);
    if (error) return close();
    deadline_.cancel();
    auto message = parser_->release();
    parser_.reset();
    ServerRequest request;
    request.method = std::string(message.method_string());
    request.target = std::string(message.target());
    request.path = pathDecode(path_);
    for (const auto& field : message) {
      request.headers.emplace_back(std::string(field.name_string()), std::string(field.value()));
    }
    request.body = std::move(message.body());
    request.remoteAddress = remoteAddress_;
    request.remotePort = remotePort_;
    keepAlive_ = message.keep_alive();
    // A reply already in memory costs less than the two hops to a worker and back.
    if (impl_.quick) {
      if (auto reply = runQuick(request)) return answer(std::move(*reply));
    }
    ++impl_.inHand;
    net::post(impl_.workers, [self = shared_from_this(), request = std::move(request)]() mutable {
      ServerReply reply = self->run(request);
      --self->impl_.inHand;
      net::post(self->socket_.get_executor(), [self, reply = std::move(reply)]() mutable { self->answer(std::move(reply)); });
    });
  }

  std::optional<ServerReply> runQuick(ServerRequest& request) {
    try {
      return impl_.quick(request);
    } catch (const std::exception&) {
      // The worker tries it again and says what fails there.
      return std::nullopt;
    }
  }

  ServerReply run(ServerRequest& request) {
    try {
      return impl_.handler(request);
    } catch (const std::exception& e) {
      std::cerr << "filmframe-server: " << request.path << " failed: " << e.what() << "\n";
      return refusal(500, "服务器错误");
    }
  }

  void answer(ServerReply reply) {
    if (reply.later) {
      delay_.expires_after(reply.wait);
      delay_.async_wait([self = shared_from_this(), later = std::move(reply.later)](error_code error) {
        if (error || self->impl_.stopping) return self->close();
        ++self->impl_.inHand;
        net::post(self->impl_.workers, [self, later] {
          ServerReply made;
          try {
            made = later();
          } catch (const std::exception& e) {
            std::cerr << "filmframe-server: a delayed reply failed: " << e.what() << "\n";
            made = refusal(500, "服务器错误");
          }
          --self->impl_.inHand;
          net::post(self->socket_.get_executor(), [self, made = std::move(made)]() mutable { self->answer(std::move(made)); });
        });
      });
      return;
    }
    send(std::move(reply), keepAlive_);
  }

  // Writes a reply; a refusal (`reply.close`) ends the connection after it.
  void send(ServerReply reply, bool keepAlive) {
    keepAlive = keepAlive && !reply.close && reply.delivery == ServerReply::Delivery::Whole;
    switch (reply.delivery) {
      case ServerReply::Delivery::Drop:
        return close();
      case ServerReply::Delivery::Endless:
        out_ = headOf(reply, false, std::nullopt) + "1\r\n[\r\n";
        endless_ = true;
        break;
      case ServerReply::Delivery::Truncated:
        out_ = headOf(reply, false, reply.body.size());
        out_.append(reply.body, 0, reply.body.size() / 2);
        break;
      case ServerReply::Delivery::Whole:
        out_ = headOf(reply, keepAlive, reply.body.size());
        out_ += reply.body;
        break;
    }
    keepAlive_ = keepAlive;
    refused_ = reply.close;
    sent_ = 0;
    writeSlice();
  }

  void writeSlice() {
    if (sent_ == out_.size()) {
      if (endless_ && !impl_.stopping) {
        out_ = hexChunk();
        sent_ = 0;
      } else {
        return afterReply();
      }
    }
    arm(impl_.limits.sendStall);
    const std::size_t size = std::min(kSlice, out_.size() - sent_);
    net::async_write(socket_, net::buffer(out_.data() + sent_, size), [self = shared_from_this()](error_code error, std::size_t written) {
      if (error) return self->close();
      self->sent_ += written;
      self->writeSlice();
    });
  }

  static std::string hexChunk() {
    static const std::string chunk = [] {
      char size[16];
      std::snprintf(size, sizeof size, "%zx\r\n", kEndlessChunk);
      return std::string(size) + std::string(kEndlessChunk, ' ') + "\r\n";
    }();
    return chunk;
  }

  void afterReply() {
    out_.clear();
    out_.shrink_to_fit();
    // What a large request grew the buffer to goes back between requests.
    if (buffer_.size() == 0) buffer_.shrink_to_fit();
    if (keepAlive_) return awaitRequest(impl_.limits.idleTime);
    error_code ignored;
    socket_.shutdown(tcp::socket::shutdown_send, ignored);
    if (!refused_) return close();
    // What a refused client still sends is read and dropped until it stops, so that the kernel
    // does not answer it with a reset that would take the refusal with it.
    arm(impl_.limits.requestTime);
    drain();
  }

  void drain() {
    if (!scratch_) scratch_ = std::make_unique<char[]>(kSlice);
    socket_.async_read_some(net::buffer(scratch_.get(), kSlice), [self = shared_from_this()](error_code error, std::size_t) {
      if (error) return self->close();
      self->drain();
    });
  }

  // The connection is closed if `span` passes before the operation it guards completes.
  void arm(std::chrono::milliseconds span) {
    deadline_.expires_after(span);
    deadline_.async_wait([weak = weak_from_this()](error_code error) {
      if (error) return;
      if (auto self = weak.lock()) self->close(true);
    });
  }

  // `reset`: a reply the client did not read is dropped with the connection, instead of waiting in
  // the kernel for as long as the client does not read it.
  void close(bool reset = false) {
    error_code ignored;
    deadline_.cancel();
    delay_.cancel();
    if (reset && socket_.is_open()) socket_.set_option(net::socket_base::linger(true, 0), ignored);
    if (socket_.is_open()) {
      socket_.shutdown(tcp::socket::shutdown_both, ignored);
      socket_.close(ignored);
    }
  }

  Impl& impl_;
  tcp::socket socket_;
  net::steady_timer deadline_;
  net::steady_timer delay_;
  boost::beast::flat_buffer buffer_;
  std::optional<http::request_parser<http::string_body>> parser_;
  std::string path_;
  std::string remoteAddress_;
  int remotePort_ = 0;
  bool keepAlive_ = false;
  bool refused_ = false;
  bool endless_ = false;
  std::string out_;
  std::size_t sent_ = 0;
  std::unique_ptr<char[]> scratch_;
};

void HttpListener::Impl::accept() {
  net::io_context& next = *loops[nextLoop++ % loops.size()];
  acceptor->async_accept(next, [this](error_code error, tcp::socket socket) {
    if (stopping || !acceptor->is_open()) return;
    if (!error) {
      auto connection = std::make_shared<Connection>(*this, std::move(socket));
      // Everything a connection does runs on its loop's thread, its first step too.
      net::dispatch(connection->executor(), [connection] { connection->start(); });
    }
    accept();
  });
}

HttpListener::HttpListener(Limits limits, Handler handler, QuickHandler quick)
    : impl_(std::make_unique<Impl>(std::move(limits), std::move(handler), std::move(quick))) {}

HttpListener::~HttpListener() { stop(); }

int HttpListener::start(const std::string& host, int port) {
  error_code error;
  const auto address = net::ip::make_address(host, error);
  if (error) return -1;
  tcp::acceptor acceptor(*impl_->loops.front());
  const tcp::endpoint endpoint(address, static_cast<unsigned short>(port));
  acceptor.open(endpoint.protocol(), error);
  // Reused addresses only: a port another server holds must fail the bind, not be shared.
  if (!error) acceptor.set_option(tcp::acceptor::reuse_address(true), error);
  if (!error) acceptor.set_option(tcp::no_delay(true), error);
  if (!error) acceptor.bind(endpoint, error);
  if (!error) acceptor.listen(net::socket_base::max_listen_connections, error);
  if (error) return -1;
  const int bound = acceptor.local_endpoint().port();
  impl_->acceptor.emplace(std::move(acceptor));
  impl_->accept();
  for (auto& loop : impl_->loops) {
    impl_->threads.emplace_back([&loop] { loop->run(); });
  }
  return bound;
}

void HttpListener::stop() {
  if (impl_->threads.empty() || impl_->stopping.exchange(true)) return;
  // Handlers still running finish; their replies go nowhere. Connections, timers and delayed
  // replies end with the loop, whose pending operations are destroyed with it.
  for (auto& loop : impl_->loops) loop->stop();
  for (auto& thread : impl_->threads) thread.join();
  impl_->workers.join();
  impl_->acceptor.reset();
}

std::size_t HttpListener::connections() const { return impl_->connections; }

std::size_t HttpListener::requestsInHand() const { return impl_->inHand; }

}  // namespace filmframe::server
