// vx_page_api: prints the TypeScript the pages compile against (bridge/page_api.h), or with
// --check FILE tells whether FILE holds exactly that text; the build runs the check so that
// a renamed command or operation cannot slip past the pages.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "bridge/commands.h"
#include "bridge/page_api.h"
#include "shell/page_ops.h"

int main(int argc, char** argv) {
  const std::string text = bridge::page_api_typescript({bridge::command_table(), shell::page_op_names(), shell::raw_page_op_names()});
  if (argc == 1) {
    std::cout << text;
    return std::cout.good() ? 0 : 1;
  }
  if (argc != 3 || std::string(argv[1]) != "--check") {
    std::cerr << "usage: vx_page_api [--check FILE]\n";
    return 2;
  }
  std::ifstream in(argv[2], std::ios::binary);
  std::stringstream held;
  held << in.rdbuf();
  if (in && held.str() == text) return 0;
  std::cerr << argv[2] << " does not match the native command table and page operations; write it anew with\n"
            << "  " << argv[0] << " > " << argv[2] << "\n"
            << "and fix the pages that the type check (pages.typecheck) then finds.\n";
  return 1;
}
