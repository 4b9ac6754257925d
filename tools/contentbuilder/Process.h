// Running the outside tools the builder needs (sox, contentpack) without a shell, and a small pool that runs
// independent jobs on a few threads.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace skybuild {

// Runs argv[0] (looked up in PATH) with the arguments; true when it exits with status 0. The child's output
// goes to `output` when given, otherwise to this process's own streams.
bool RunProcess(const std::vector<std::string>& argv, std::string* output = nullptr);

// Runs every job, at most `threads` at a time; returns when all have finished.
void RunParallel(std::vector<std::function<void()>> jobs, int threads);

}  // namespace skybuild
