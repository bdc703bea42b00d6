// corvalen-run: the headless runner (see runner.h).
#include "runner/runner.h"

int main(int argc, char** argv) { return corvalen::run_headless(argc, argv); }
