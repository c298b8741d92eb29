#pragma once

#include <chrono>
#include <string>

namespace filmframe::server {

// A misbehaviour the server puts on requests to one path, to test how the app copes:
//   Fault{.delay = 300ms}                      answer normally, 300 ms late
//   Fault{.status = 503}                       answer with that HTTP status
//   Fault{.status = 302, .location = "/x"}     a redirect to "/x"
//   Fault{.action = Fault::Action::Close}      close the connection without a reply
//   Fault{.action = Fault::Action::CloseAfter} handle the request (its changes stay), then close
//   the connection without a reply: the client cannot tell whether it went through. libcurl
//   sends a repeatable request (GET) again by itself when a reused connection dies before any
//   reply, so for the app to see such a drop leave the fault in force (times 0) and clear it
//   after.
//   Fault{.action = Fault::Action::NotJson}    a 200 reply whose body is not JSON
//   Fault{.action = Fault::Action::Truncated}  the normal reply's headers, half its body, then
//   close
//   Fault{.action = Fault::Action::Endless}    a 200 reply whose body never ends (until the
//   client hangs up or the server stops)
// The delay comes first and combines with any of the others.
struct Fault {
  enum class Action { Reply, Close, NotJson, Truncated, Endless, CloseAfter };

  std::chrono::milliseconds delay{0};
  int status = 0;  // 0: the normal status
  Action action = Action::Reply;
  int times = 0;       // how many requests it spoils before it lifts itself; 0: until cleared
  std::string body{};  // the body of a status or not-JSON reply; a default text when empty
  std::string location{};  // the Location header of a status reply (redirects)
};

const char* actionName(Fault::Action action);

}  // namespace filmframe::server
