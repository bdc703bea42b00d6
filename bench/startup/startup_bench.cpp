// Start-up cost as a user meets it: whole processes of the headless runner.
//   build/bench/startup/startup_bench [--benchmark_repetitions=5]
// "List" loads every tool module and exits; "Window" also builds the main
// window with the welcome page and saves a screenshot.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdlib>
#include <string>
#include <vector>

extern char** environ;

namespace {

int run(std::vector<std::string> args) {
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", 0, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", 0, 0);
  pid_t pid = 0;
  const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

const std::string kRunner = std::string(CORVALEN_BUILD_DIR) + "/corvalen-run";

void List(benchmark::State& state) {
  for (auto _ : state) {
    if (run({kRunner, "--list"}) != 0) state.SkipWithError("corvalen-run --list failed");
  }
}
BENCHMARK(List)->Unit(benchmark::kMillisecond)->UseRealTime();

void Window(benchmark::State& state) {
  for (auto _ : state) {
    if (run({kRunner, "--screenshot", "/tmp/corvalen-startup-bench.png"}) != 0) {
      state.SkipWithError("corvalen-run --screenshot failed");
    }
  }
}
BENCHMARK(Window)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
