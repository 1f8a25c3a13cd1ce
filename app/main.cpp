#include <cstdio>

int main() {
  std::puts("hall client");
  return 0;
}
