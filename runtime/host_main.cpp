/*
 * Writes one message to stderr and returns exit status 1.
 */
#include <cstdio>

#include "runtime/startup.h"

int host_main(int, char **) {
  std::fputs("kez-torvin: host start-up is not built yet\n", stderr);
  return 1;
}
