/*
 * Checks the remembered outcome of the first load, the loader's refusals, and one full pass from
 * opening a model to reading its output. The fixture points the resources variable at a temporary
 * folder whose library is absent until a case puts one there. Cases about the stored outcome go
 * through onnx_runtime_ready, while those about single libraries call load_library, which keeps no
 * cache and can be tried repeatedly in one process.
 */
#include "onnx_runtime/runtime.h"

#include <stdlib.h>

#include <fstream>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "cpu/cpu.h"
#include "support/log_capture.h"
#include "support/onnx_model.h"
#include "onnx_runtime/session.h"
#include "support/temp_home.h"

namespace fs = std::filesystem;

namespace {

// Each case runs in a process of its own (CTest), so the once-per-process cell starts empty.
class RuntimeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    resources_ = home_.root() / "resources";
    fs::create_directories(resources_ / "OCR");
    setenv("VANTRIX_RESOURCES_DIR", resources_.c_str(), 1);
  }
  void TearDown() override { unsetenv("VANTRIX_RESOURCES_DIR"); }
  // A link at the bundle's relative path is enough for the loader to find the real library.
  void install_real_library() {
    fs::create_symlink(ONNXRUNTIME_LIBRARY, resources_ / onnx_runtime::kLibraryRelative);
  }
  TempHome home_;
  fs::path resources_;
};

TEST_F(RuntimeTest, MissingLibraryIsRememberedWithoutSearchingOrLoggingAgain) {
  LogCapture log;
  EXPECT_EQ(onnx_runtime::onnx_runtime_ready(), onnx_runtime::kMissingText);
  install_real_library();  // appears too late for this process
  EXPECT_EQ(onnx_runtime::onnx_runtime_ready(), onnx_runtime::kMissingText);
  // One log line after two calls shows that the second answer came from the stored outcome.
  EXPECT_EQ(log.count_containing("未找到内置的 ONNX Runtime"), 1u);
}

TEST_F(RuntimeTest, ProcessorGateRefusesAndIsRemembered) {
  // The forcing variable is read once; this process has not read it before this case.
  setenv(cpu::kForceVariable, "1", 1);
  // With a usable library in place, only the processor check can be the cause of the refusal.
  install_real_library();
  EXPECT_EQ(onnx_runtime::onnx_runtime_ready(), std::string(cpu::NO_AVX2_MESSAGE));
  EXPECT_EQ(onnx_runtime::onnx_runtime_ready(), std::string(cpu::NO_AVX2_MESSAGE));
  unsetenv(cpu::kForceVariable);
}

TEST_F(RuntimeTest, ConcurrentFirstUsesLoadOnceAndAgree) {
  install_real_library();
  LogCapture log;
  // All four slots exist before the threads start, so the references they hold stay valid, and
  // each thread writes only its own.
  std::vector<Status> outcomes(4);
  std::vector<std::thread> threads;
  for (auto& o : outcomes) threads.emplace_back([&o] { o = onnx_runtime::onnx_runtime_ready(); });
  for (auto& t : threads) t.join();
  for (const auto& o : outcomes) EXPECT_EQ(o, kOk) << o.value_or("");
  EXPECT_EQ(log.count_containing("ONNX Runtime 已加载"), 1u);
  EXPECT_NE(onnx_runtime::api(), nullptr);
}

TEST_F(RuntimeTest, LoaderRefusesWhatIsNoUsableRuntime) {
  fs::path text = resources_ / "plain.so";
  std::ofstream(text) << "not a library";
  // Each reason must name its cause: the reported version, whose minor 20 is below kApiVersion 24,
  // the absent entry point, or the file that could not be loaded.
  struct Case {
    fs::path lib;
    std::string expected;
  } cases[] = {
      {OLD_RUNTIME_LIBRARY, "1.20.0"},
      {NO_ENTRY_LIBRARY, "OrtGetApiBase"},
      {text, "plain.so"},
      {resources_ / "absent.so", "absent.so"},
  };
  for (const auto& c : cases) {
    auto r = onnx_runtime::load_library(c.lib);
    ASSERT_FALSE(r) << c.lib;
    EXPECT_NE(r.error().find(c.expected), std::string::npos) << r.error();
  }
}

TEST_F(RuntimeTest, NewerRuntimeIsAcceptedWithANotice) {
  LogCapture log;
  EXPECT_TRUE(onnx_runtime::load_library(NEW_RUNTIME_LIBRARY));
  EXPECT_EQ(log.count_containing("可能不兼容"), 1u);
}

TEST_F(RuntimeTest, BrokenLibraryFailsWithTheLoadText) {
  fs::copy_file(OLD_RUNTIME_LIBRARY, resources_ / onnx_runtime::kLibraryRelative);
  Status s = onnx_runtime::onnx_runtime_ready();
  ASSERT_TRUE(s);
  // rfind with position 0 finds the text only at the start, so this checks the prefix; the
  // loader's own reason must follow it.
  EXPECT_EQ(s->rfind("加载 ONNX Runtime 失败: ", 0), 0u) << *s;
  EXPECT_NE(s->find("1.20.0"), std::string::npos);
}

TEST_F(RuntimeTest, SessionRunsACraftedModelAndReportsItsOutput) {
  install_real_library();
  ASSERT_EQ(onnx_runtime::onnx_runtime_ready(), kOk);
  using namespace onnx_model;
  fs::path model = home_.root() / "m.onnx";
  write(model, constant_graph({{"x", kFloat, {{1}, {2}}}}, kFloat, {1, 1, 2, 3}, 0.25));
  auto session = onnx_runtime::open_session(model);
  ASSERT_TRUE(session) << session.error();
  auto names = onnx_runtime::input_names(*session);
  ASSERT_TRUE(names);
  EXPECT_EQ(*names, std::vector<std::string>{"x"});
  float in[2] = {1, 2};
  // The size is in bytes: two floats make 8, which matches shape {1, 2}. The array must outlive
  // the tensor.
  auto tensor = onnx_runtime::tensor_over(onnx_runtime::Element::Float, in, sizeof in, {1, 2});
  ASSERT_TRUE(tensor) << tensor.error();
  auto out = onnx_runtime::run(*session, *names, {*tensor});
  ASSERT_TRUE(out) << out.error();
  auto view = onnx_runtime::read_tensor(out->at(0), onnx_runtime::Element::Float);
  ASSERT_TRUE(view) << view.error();
  EXPECT_EQ(view->shape, (std::vector<int64_t>{1, 1, 2, 3}));
  ASSERT_EQ(view->count, 6u);
  // The shape holds 1 * 1 * 2 * 3 = 6 elements, so index 5 is the last one.
  EXPECT_FLOAT_EQ(static_cast<const float*>(view->data)[5], 0.25f);
  EXPECT_FALSE(onnx_runtime::read_tensor(out->at(0), onnx_runtime::Element::Uint8));

  // The session options do not depend on the file, so an absent model fails only at the loading
  // step and carries that step's prefix.
  auto broken = onnx_runtime::open_session(home_.root() / "absent.onnx");
  ASSERT_FALSE(broken);
  EXPECT_EQ(broken.error().rfind("加载模型失败: ", 0), 0u);
}

}  // namespace
