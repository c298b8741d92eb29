#pragma once
// The process's own resident memory, as the memory benchmarks read it.

#include <fstream>
#include <string>

namespace benchmem {

// A line of /proc/self/status in kB ("VmHWM", "VmRSS").
inline double statusKb(const std::string& key) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind(key + ":", 0) == 0) return std::stod(line.substr(key.size() + 1));
  }
  return 0;
}

// Starts the high-water mark of resident memory afresh from the current size.
inline bool resetPeak() {
  std::ofstream clear("/proc/self/clear_refs");
  clear << "5";
  return static_cast<bool>(clear.flush());
}

}  // namespace benchmem
