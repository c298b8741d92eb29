// libFuzzer entry: the reply road must never crash and never break its invariants.
#include <cstdio>
#include <cstdlib>

#include "ReplyFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string broken = checkReplyProcessing(data, size);
  if (!broken.empty()) {
    std::fprintf(stderr, "reply processing: %s\n", broken.c_str());
    std::abort();
  }
  return 0;
}
