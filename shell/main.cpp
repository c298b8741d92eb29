#include <cstdio>

int main() {
  std::printf("filmframe %s: a phone app for movie fans\n", FILMFRAME_VERSION);
  return 0;
}
