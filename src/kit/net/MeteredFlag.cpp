#include "kit/net/MeteredFlag.h"

#include <dbus/dbus.h>

#include <memory>

#include "kit/foundation/Log.h"

namespace kit {
namespace {

constexpr const char* kService = "org.freedesktop.NetworkManager";
constexpr const char* kObject = "/org/freedesktop/NetworkManager";

struct ConnectionCloser {
  void operator()(DBusConnection* connection) const {
    dbus_connection_close(connection);
    dbus_connection_unref(connection);
  }
};
struct MessageUnref {
  void operator()(DBusMessage* message) const { dbus_message_unref(message); }
};
using Connection = std::unique_ptr<DBusConnection, ConnectionCloser>;
using Message = std::unique_ptr<DBusMessage, MessageUnref>;

class Error {
 public:
  Error() { dbus_error_init(&error_); }
  ~Error() { dbus_error_free(&error_); }
  Error(const Error&) = delete;
  Error& operator=(const Error&) = delete;
  DBusError* get() { return &error_; }
  bool isSet() const { return dbus_error_is_set(&error_); }
  std::string name() const { return error_.name ? error_.name : ""; }

 private:
  DBusError error_;
};

// A connection of our own, closed after the one question: the library's shared connections would
// outlive the app, and one that drops would end the process.
Connection connect(const std::string& busAddress, Error& error) {
  DBusConnection* raw = busAddress.empty() ? dbus_bus_get_private(DBUS_BUS_SYSTEM, error.get())
                                           : dbus_connection_open_private(busAddress.c_str(), error.get());
  if (!raw) return nullptr;
  Connection connection(raw);
  dbus_connection_set_exit_on_disconnect(raw, FALSE);
  if (!busAddress.empty() && !dbus_bus_register(raw, error.get())) return nullptr;
  return connection;
}

// NetworkManager's "Metered" value: 0 unknown, 1 yes, 2 no, 3 guessed yes, 4 guessed no.
MeteredFlag::State fromNetworkManager(dbus_uint32_t value) {
  switch (value) {
    case 1:
    case 3: return MeteredFlag::State::Yes;
    case 2:
    case 4: return MeteredFlag::State::No;
    default: return MeteredFlag::State::Unknown;
  }
}

}  // namespace

MeteredFlag::State MeteredFlag::read(const std::string& busAddress) {
  Error error;
  // Most machines without NetworkManager have no system bus either; that is no failure to log.
  const Connection connection = connect(busAddress, error);
  if (!connection) return State::Unknown;

  Message call(dbus_message_new_method_call(kService, kObject, DBUS_INTERFACE_PROPERTIES, "Get"));
  if (!call) return State::Unknown;
  const char* interface = kService;
  const char* property = "Metered";
  dbus_message_append_args(call.get(), DBUS_TYPE_STRING, &interface, DBUS_TYPE_STRING, &property, DBUS_TYPE_INVALID);
  dbus_message_set_auto_start(call.get(), FALSE);
  Message reply(dbus_connection_send_with_reply_and_block(connection.get(), call.get(), kTimeoutMs, error.get()));
  if (!reply) {
    // No NetworkManager on the bus is the common case; anything else is worth a line.
    if (error.name() != DBUS_ERROR_SERVICE_UNKNOWN && error.name() != DBUS_ERROR_NAME_HAS_NO_OWNER)
      Log::line("Reachability: NetworkManager's metered flag unreadable: " + error.name());
    return State::Unknown;
  }

  DBusMessageIter iter;
  DBusMessageIter variant;
  if (!dbus_message_iter_init(reply.get(), &iter) || dbus_message_iter_get_arg_type(&iter) != DBUS_TYPE_VARIANT)
    return State::Unknown;
  dbus_message_iter_recurse(&iter, &variant);
  if (dbus_message_iter_get_arg_type(&variant) != DBUS_TYPE_UINT32) {
    Log::line("Reachability: NetworkManager's metered flag is no number");
    return State::Unknown;
  }
  dbus_uint32_t value = 0;
  dbus_message_iter_get_basic(&variant, &value);
  return fromNetworkManager(value);
}

}  // namespace kit
