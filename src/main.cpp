#include <cstdio>

#include "driver/console.h"
#include "driver/run.h"

int main() {
  prepare_console();
  return run_morvel(stdin, stdout, stderr);
}
