// Commands run through the shell, as a user would run them: the real tools that read what the
// programs and their libraries write.
#ifndef SNES_COLOR_TESTS_SHELL_HPP
#define SNES_COLOR_TESTS_SHELL_HPP

#include <sys/wait.h>

#include <cstddef>
#include <cstdio>
#include <string>

namespace snes_color::testing {

// How a command run through the shell ended, and what it wrote.
struct Finished {
  int status;
  std::string output;
};

// Runs the command through the shell, as a user would; its standard error joined to its
// standard output. The status is the command's exit status, or -1.
inline Finished run(const std::string &command) {
  Finished result{-1, {}};
  // NOLINTNEXTLINE(cert-env33-c): the commands are the tests' own, run as a user would.
  FILE *pipe = popen((command + " 2>&1").c_str(), "r");
  if (pipe == nullptr) {
    return result;
  }
  char block[4096];
  for (std::size_t count = 0; (count = std::fread(block, 1, sizeof block, pipe)) != 0;) {
    result.output.append(block, count);
  }
  const int status = pclose(pipe);
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

// Whether the shell finds the tool on the PATH, as a user's would.
inline bool tool_found(const std::string &name) {
  return run("command -v " + name + " >/dev/null").status == 0;
}

} // namespace snes_color::testing

#endif // SNES_COLOR_TESTS_SHELL_HPP
