#include "filmframe/server/Fault.h"

namespace filmframe::server {

const char* actionName(Fault::Action action) {
  switch (action) {
    case Fault::Action::Reply:
      return "reply";
    case Fault::Action::Close:
      return "close";
    case Fault::Action::NotJson:
      return "notjson";
    case Fault::Action::Truncated:
      return "truncate";
    case Fault::Action::Endless:
      return "endless";
    case Fault::Action::CloseAfter:
      return "closeafter";
  }
  return "reply";
}

}  // namespace filmframe::server
