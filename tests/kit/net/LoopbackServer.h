#pragma once

// A small HTTP(S) server on an ephemeral loopback port, run inside a test: handlers are plain
// httplib handlers; every request that reaches a handler is recorded first, so a test can check
// what went out on the wire.
#include <httplib.h>
#include <openssl/evp.h>
#include <openssl/x509.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace kit::testing_net {

struct ReceivedRequest {
  std::string method;
  std::string target;  // path and query exactly as sent
  std::string path;
  httplib::Params params;
  httplib::Headers headers;
  std::string body;
  std::vector<httplib::MultipartFormData> parts;  // by name; parts of one name in the order sent

  std::string header(const std::string& name) const {
    auto found = headers.find(name);
    return found == headers.end() ? std::string() : found->second;
  }
};

// A self-signed certificate for "127.0.0.1", made in memory.
struct Certificate {
  std::unique_ptr<X509, decltype(&X509_free)> cert{nullptr, X509_free};
  std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key{nullptr, EVP_PKEY_free};

  static Certificate selfSigned() {
    Certificate made;
    made.key.reset(EVP_EC_gen("P-256"));
    made.cert.reset(X509_new());
    X509* cert = made.cert.get();
    X509_set_version(cert, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
    X509_gmtime_adj(X509_getm_notBefore(cert), -60);
    X509_gmtime_adj(X509_getm_notAfter(cert), 3600);
    X509_set_pubkey(cert, made.key.get());
    X509_NAME* name = X509_get_subject_name(cert);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
    X509_set_issuer_name(cert, name);
    X509_sign(cert, made.key.get(), EVP_sha256());
    return made;
  }
};

class LoopbackServer {
 public:
  using Handler = std::function<void(const httplib::Request&, httplib::Response&)>;

  LoopbackServer() : server_(std::make_unique<httplib::Server>()) { configure(); }
  explicit LoopbackServer(const Certificate& certificate)
      : server_(std::make_unique<httplib::SSLServer>(certificate.cert.get(), certificate.key.get())), tls_(true) {
    configure();
  }
  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;

  ~LoopbackServer() { stop(); }

  void get(const std::string& pattern, Handler handler) { server_->Get(pattern, recorded(std::move(handler))); }
  void post(const std::string& pattern, Handler handler) { server_->Post(pattern, recorded(std::move(handler))); }

  void start() {
    port_ = server_->bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_->listen_after_bind(); });
    while (!server_->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }

  void stop() {
    openGate();
    if (thread_.joinable()) {
      server_->stop();
      thread_.join();
    }
  }

  int port() const { return port_; }
  std::string baseUrl() const { return std::string(tls_ ? "https" : "http") + "://127.0.0.1:" + std::to_string(port_); }

  std::vector<ReceivedRequest> received() const {
    std::lock_guard lock(mutex_);
    return received_;
  }
  std::size_t receivedCount() const {
    std::lock_guard lock(mutex_);
    return received_.size();
  }

  // Slow handlers wait here until the test opens the gate (or `limit` passes).
  void waitAtGate(std::chrono::milliseconds limit = std::chrono::milliseconds(2000)) {
    std::unique_lock lock(mutex_);
    gateChanged_.wait_for(lock, limit, [&] { return gateOpen_; });
  }
  void openGate() {
    {
      std::lock_guard lock(mutex_);
      gateOpen_ = true;
    }
    gateChanged_.notify_all();
  }

 private:
  void configure() {
    // One request per connection: no idle keep-alive connection holds a server thread when the
    // test stops the server.
    server_->set_keep_alive_max_count(1);
  }

  Handler recorded(Handler handler) {
    return [this, handler = std::move(handler)](const httplib::Request& req, httplib::Response& res) {
      ReceivedRequest copy{req.method, req.target, req.path, req.params, req.headers, req.body, {}};
      for (const auto& [name, part] : req.files) copy.parts.push_back(part);
      {
        std::lock_guard lock(mutex_);
        received_.push_back(std::move(copy));
      }
      handler(req, res);
    };
  }

  std::unique_ptr<httplib::Server> server_;
  bool tls_ = false;
  int port_ = 0;
  std::thread thread_;
  mutable std::mutex mutex_;
  std::condition_variable gateChanged_;
  bool gateOpen_ = false;
  std::vector<ReceivedRequest> received_;
};

}  // namespace kit::testing_net
