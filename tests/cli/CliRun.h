#pragma once
// Runs zelbrin-cli as a user runs it, for the command tests.
#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

namespace zelbrin::test {

struct CliRun {
  int status;
  std::string output;  // standard output and error
};

/// Runs zelbrin-cli with arguments, in folder when one is given; errors is where standard error goes.
inline CliRun Cli(const std::string& arguments, const std::string& folder = {},
                  const std::string& errors = "&1") {
  const std::string cd = folder.empty() ? std::string() : "cd '" + folder + "' && ";
  const std::string command = cd + std::string(ZELBRIN_CLI) + " " + arguments + " 2>" + errors;
  FILE* pipe = popen(command.c_str(), "r");
  CliRun run{-1, {}};
  if (pipe == nullptr) return run;
  char buffer[4096];
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) run.output.append(buffer, n);
  const int status = pclose(pipe);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

inline std::string ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline bool Has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

}  // namespace zelbrin::test
