// The headless runner: drives a tool as a user would, without a visible window.
#pragma once

namespace corvalen {

// Exit codes: 0 success (an information dialog included), 1 a value-error
// dialog, 2 an unexpected-error dialog or a tool that fails to open, 64 usage.
int run_headless(int argc, char** argv);

}  // namespace corvalen
