// A shared library without the runtime's entry point.
extern "C" __attribute__((visibility("default"))) int not_a_runtime() { return 1; }
