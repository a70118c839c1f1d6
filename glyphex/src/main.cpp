// The OCR console program; its engine arrives with the OCR work.
#include <cstdio>

int main() {
  std::fputs("glyphex: the OCR engine is not available yet\n", stderr);
  return 4;
}
