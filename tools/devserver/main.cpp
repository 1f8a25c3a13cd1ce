#include <cstdio>

int main() {
  std::puts("devserver");
  return 0;
}
