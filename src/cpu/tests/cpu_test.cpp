// The check remembers its answer for the process, so each case runs in a fresh one.
#include <gtest/gtest.h>

#include "cpu/cpu.h"
#include "platform/cpu_features.h"
#include "support/log_capture.h"

namespace {

class Cpu : public testing::Test {
 protected:
  // The threadsafe style starts the test binary anew for the child, so the statics behind the
  // check are empty there, whatever ran earlier in the parent.
  void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

}  // namespace

TEST_F(Cpu, ForcingAnswersNoAndSaysSoOnce) {
  // The child reports through its exit code. Asking twice while counting one log line shows that
  // the second call used the remembered answer.
  EXPECT_EXIT(
      {
        setenv("VANTRIX_FORCE_NO_AVX2", "1", 1);
        LogCapture capture;
        bool answers = !cpu::has_avx2() && !cpu::has_avx2() && cpu::force_no_avx2();
        bool once = capture.count_containing("被 VANTRIX_FORCE_NO_AVX2 强制判为「不支持」") == 1;
        std::_Exit(answers && once ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
}

TEST_F(Cpu, AnEmptyForcingVariableDoesNotForce) {
  // The expected line includes the words before the verdict, because the word for supported is
  // also contained in the word for unsupported.
  EXPECT_EXIT(
      {
        setenv("VANTRIX_FORCE_NO_AVX2", "", 1);
        LogCapture capture;
        bool real = cpu::has_avx2() == platform::cpu_supports_avx2() && !cpu::force_no_avx2();
        const char* word = platform::cpu_supports_avx2() ? "[CPU] AVX2 探测：支持" : "[CPU] AVX2 探测：不支持";
        cpu::has_avx2();
        bool once = capture.count_containing(word) == 1;
        std::_Exit(real && once ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
}

TEST(CpuMessage, CarriesTheCodePagesMatch) {
  EXPECT_EQ(std::string(cpu::NO_AVX2_MESSAGE).rfind("CPU_NO_AVX2:", 0), 0u);
  // The size is in bytes: each Chinese character or full-width comma takes three.
  EXPECT_EQ(std::string(cpu::NO_AVX2_MESSAGE).size(), 95u);
}
