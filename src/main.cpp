/*
 * Readies the console, then returns run_command_line's result as the exit status.
 */
#include <cstdio>

#include "run/command_line.h"
#include "run/console.h"

int main(int argc, char** argv) {
  prepare_console();
  return run_command_line(argc, argv, stdin, stdout, stderr);
}
