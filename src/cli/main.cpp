// velmora-cli: decode and encode teletype audio from the command line.
#include <cstdio>

int main() {
  std::puts("velmora-cli: not built yet");
  return 2;
}
