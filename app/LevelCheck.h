#pragma once
// Checks levels in a scratch world of their own, before a game session starts or after a tool
// wrote them, with the debug log held quiet so that the caller's one-line verdict is the output.

#include "run/LevelLint.h"

#include <functional>
#include <string>
#include <vector>

// Runs `check` on a LevelLint over a fresh world whose resources root is `assetsRoot` (the
// default assets when empty). Returns the problems found.
std::vector<LintProblem> LintInScratchWorld(const std::string& assetsRoot,
                                            const std::function<void(LevelLint&)>& check,
                                            int* levelsChecked = nullptr);
// One level file: true when it loads, builds and passes the checks; otherwise false and `line`
// names the file and the first problem (with a count of the others).
bool CheckLevelFile(const std::string& file, std::string& line);
