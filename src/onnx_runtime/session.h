#pragma once
// One model session per request over the loaded runtime: CPU, graph optimisation level 3,
// the runtime's default thread counts. Call only after onnx_runtime_ready answered success.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "common/result.h"

struct OrtSession;
struct OrtValue;

namespace onnx_runtime {

using SessionPtr = std::shared_ptr<OrtSession>;
using ValuePtr = std::shared_ptr<OrtValue>;

// Error texts are the request's own: "创建 ONNX session builder 失败: {}",
// "设置优化级别失败: {}" or "加载模型失败: {}" with the runtime's reason.
Result<SessionPtr> open_session(const std::filesystem::path& model);

enum class Element { Float, Uint8 };

// A tensor over caller-owned data, which must outlive it. The error is the runtime's reason.
Result<ValuePtr> tensor_over(Element type, void* data, size_t bytes, const std::vector<int64_t>& shape);

// The names of the model's declared inputs, in order.
Result<std::vector<std::string>> input_names(const SessionPtr& session);

// Runs with the inputs bound by name and every declared output requested; answers the
// outputs in the model's order. The error is the runtime's reason.
Result<std::vector<ValuePtr>> run(const SessionPtr& session, const std::vector<std::string>& names,
                                  const std::vector<ValuePtr>& inputs);

// A view of an output tensor's data; valid while the value lives.
struct TensorView {
  std::vector<int64_t> shape;
  const void* data = nullptr;
  size_t count = 0;  // number of elements
};

// The error is the runtime's reason, or says why the value is not a tensor of that type.
Result<TensorView> read_tensor(const ValuePtr& value, Element type);

}  // namespace onnx_runtime
