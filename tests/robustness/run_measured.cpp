// run_measured <seconds> <result file> <program> [arguments...]
//
// Runs the program as a child of this small process and writes how it
// ended: "<finished> <exit code> <signal> <peak KiB> <milliseconds>". A
// program still running after <seconds> is killed (finished 0).
//
// The peak comes from wait4 of this process's own child: a process started
// straight from the test program would inherit the test program's peak
// memory (the kernel keeps the largest resident size across exec), and that
// would be counted as the runner's.
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: run_measured SECONDS RESULT_FILE PROGRAM [ARGUMENTS...]\n");
    return 64;
  }
  const auto limit = std::chrono::seconds(std::atoi(argv[1]));
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = fork();
  if (pid < 0) return 70;
  if (pid == 0) {
    execv(argv[3], argv + 3);
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  int finished = 0;
  while (true) {
    if (wait4(pid, &status, WNOHANG, &usage) == pid) {
      finished = 1;
      break;
    }
    if (std::chrono::steady_clock::now() - start > limit) {
      kill(pid, SIGKILL);
      wait4(pid, &status, 0, &usage);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
  std::FILE* out = std::fopen(argv[2], "w");
  if (out == nullptr) return 70;
  std::fprintf(out, "%d %d %d %ld %lld\n", finished, WIFEXITED(status) ? WEXITSTATUS(status) : -1,
               WIFSIGNALED(status) ? WTERMSIG(status) : 0, usage.ru_maxrss, static_cast<long long>(took.count()));
  std::fclose(out);
  return 0;
}
