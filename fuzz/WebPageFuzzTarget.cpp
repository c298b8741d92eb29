// libFuzzer entry: a page of any bytes must never crash the page engine nor break its invariants.
#include <cstdio>
#include <cstdlib>

#include "WebPageFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string broken = checkWebPage(data, size);
  if (!broken.empty()) {
    std::fprintf(stderr, "web page: %s\n", broken.c_str());
    std::abort();
  }
  return 0;
}
