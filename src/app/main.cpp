// Entry of the tray program.
#include "shell/shell.h"

int main(int argc, char** argv) { return shell::run(argc, argv); }
