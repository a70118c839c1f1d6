#pragma once
// Which of our processes load the GPU driver. Every page paints on the processor, so the
// program itself never needs one; left to themselves, the toolkit (probing GL visuals when it
// opens the display) and WebKit's window side (asking GL which render device to hand the
// pages) would still load the whole driver into it: about 25 MB of the program's memory and
// some thirty idle driver threads on a machine that renders in software. Only the web
// processes open the driver, through an EGL display of their own that WebGL draws with.
#include <string>
#include <vector>

namespace platform {

struct EnvVariable {
  std::string name;
  std::string value;
};

// What the program sets for that, in the order set.
const std::vector<EnvVariable>& gpu_free_program_variables();

// Sets each of those the user has not set. Call first in main, before any thread starts and
// before the toolkit opens the display. Answers the names it set.
std::vector<std::string> keep_gpu_driver_out_of_program();

// The environment for a program we start: ours without the variables we set for our own
// processes alone (a user's own value of one of them stays). The strings are environ's own.
std::vector<char*> child_environment();
// The same over a given environment and list of names, for the rule alone.
std::vector<char*> without_variables(char** env, const std::vector<std::string>& names);

}  // namespace platform
