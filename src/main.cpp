/*
 * Passes the command line to run_startup and exits with its result.
 */
#include "startup.h"

int main(int argc, char** argv) { return corvanta::run_startup(argc, argv); }
