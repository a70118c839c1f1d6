// glyphex: recognises the text in one picture and reports it on standard output.
#include <iostream>
#include <string>
#include <vector>

#include "cli.h"

int main(int argc, char** argv) {
  // Linux hands the arguments over as bytes; in a UTF-8 session they are UTF-8 text already.
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
  const int code = glyphex::Run(args, std::cout, std::cerr);
  std::cout.flush();
  return code;
}
