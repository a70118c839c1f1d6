/*
 * Turns the runtime's C calls into Result values and owning pointers. A request opens a session,
 * asks it for its input names, wraps its own buffers as tensors, runs them and reads the outputs
 * through typed views. Each step takes the function table from api(), so the library must be
 * loaded first. Handles go to an owner soon after creation, so later early returns still release
 * them.
 */
#include "onnx_runtime/session.h"

#include <optional>

#include <onnxruntime_c_api.h>

#include "onnx_runtime/runtime.h"

namespace onnx_runtime {
namespace {

// The runtime's reason for a failed call, the status released.
std::optional<std::string> failed(OrtStatus* status) {
  // A null status means success. The message belongs to the status, so it is copied before the
  // release.
  if (status == nullptr) return std::nullopt;
  std::string message = api()->GetErrorMessage(status);
  api()->ReleaseStatus(status);
  return message;
}

// Whatever is not Float counts as uint8 here and in type_name, so a new Element needs a case in
// both.
ONNXTensorElementDataType onnx_type(Element e) {
  return e == Element::Float ? ONNX_TENSOR_ELEMENT_DATA_TYPE_FLOAT : ONNX_TENSOR_ELEMENT_DATA_TYPE_UINT8;
}

const char* type_name(Element e) { return e == Element::Float ? "float32" : "uint8"; }

// Names the runtime allocated, copied out and freed again.
Result<std::vector<std::string>> names_of(const SessionPtr& session, bool inputs) {
  const OrtApi* a = api();
  OrtAllocator* allocator = nullptr;
  if (auto e = failed(a->GetAllocatorWithDefaultOptions(&allocator))) return Error{*e};
  size_t count = 0;
  if (auto e = failed(inputs ? a->SessionGetInputCount(session.get(), &count)
                             : a->SessionGetOutputCount(session.get(), &count))) {
    return Error{*e};
  }
  std::vector<std::string> out;
  for (size_t i = 0; i < count; ++i) {
    char* name = nullptr;
    if (auto e = failed(inputs ? a->SessionGetInputName(session.get(), i, allocator, &name)
                               : a->SessionGetOutputName(session.get(), i, allocator, &name))) {
      return Error{*e};
    }
    out.emplace_back(name);
    // The name goes back to the allocator that made it. A failure here is dropped, since the copy
    // is already in out.
    if (OrtStatus* s = a->AllocatorFree(allocator, name)) a->ReleaseStatus(s);
  }
  return out;
}

}  // namespace

Result<SessionPtr> open_session(const std::filesystem::path& model) {
  const OrtApi* a = api();
  auto env = environment();
  if (!env) return Error{"创建 ONNX session builder 失败: " + env.error()};
  OrtSessionOptions* raw_options = nullptr;
  if (auto e = failed(a->CreateSessionOptions(&raw_options))) return Error{"创建 ONNX session builder 失败: " + *e};
  // The session does not need the options after CreateSession, so they are released on every
  // return, success included.
  std::unique_ptr<OrtSessionOptions, void (*)(OrtSessionOptions*)> options(raw_options, a->ReleaseSessionOptions);
  // Level 3 on purpose (not ORT_ENABLE_ALL, 99): the models were tuned with it.
  if (auto e = failed(a->SetSessionGraphOptimizationLevel(options.get(), static_cast<GraphOptimizationLevel>(3)))) {
    return Error{"设置优化级别失败: " + *e};
  }
  OrtSession* session = nullptr;
  if (auto e = failed(a->CreateSession(*env, model.c_str(), options.get(), &session))) {
    return Error{"加载模型失败: " + *e};
  }
  return SessionPtr(session, a->ReleaseSession);
}

// bytes is a size, not an element count: floats of shape {1, 2} need 2 * 4 = 8.
Result<ValuePtr> tensor_over(Element type, void* data, size_t bytes, const std::vector<int64_t>& shape) {
  const OrtApi* a = api();
  OrtMemoryInfo* raw_memory = nullptr;
  if (auto e = failed(a->CreateCpuMemoryInfo(OrtArenaAllocator, OrtMemTypeDefault, &raw_memory))) return Error{*e};
  std::unique_ptr<OrtMemoryInfo, void (*)(OrtMemoryInfo*)> memory(raw_memory, a->ReleaseMemoryInfo);
  OrtValue* value = nullptr;
  if (auto e = failed(a->CreateTensorWithDataAsOrtValue(memory.get(), data, bytes, shape.data(), shape.size(),
                                                        onnx_type(type), &value))) {
    return Error{*e};
  }
  return ValuePtr(value, a->ReleaseValue);
}

Result<std::vector<std::string>> input_names(const SessionPtr& session) { return names_of(session, true); }

Result<std::vector<ValuePtr>> run(const SessionPtr& session, const std::vector<std::string>& names,
                                  const std::vector<ValuePtr>& inputs) {
  const OrtApi* a = api();
  auto outputs = names_of(session, false);
  if (!outputs) return Error{outputs.error()};
  // These pointers refer into names and outputs, so neither may change before Run returns.
  std::vector<const char*> in_names, out_names;
  for (const auto& n : names) in_names.push_back(n.c_str());
  for (const auto& n : *outputs) out_names.push_back(n.c_str());
  std::vector<const OrtValue*> in_values;
  for (const auto& v : inputs) in_values.push_back(v.get());
  // Null slots ask the runtime to allocate the outputs; after a successful run each one is owned
  // by a ValuePtr.
  std::vector<OrtValue*> out_values(out_names.size(), nullptr);
  // Names and values pair up by index and inputs gives the count, so names needs at least as many
  // entries.
  if (auto e = failed(a->Run(session.get(), nullptr, in_names.data(), in_values.data(), in_values.size(),
                             out_names.data(), out_names.size(), out_values.data()))) {
    return Error{*e};
  }
  std::vector<ValuePtr> owned;
  for (OrtValue* v : out_values) owned.emplace_back(v, a->ReleaseValue);
  return owned;
}

Result<TensorView> read_tensor(const ValuePtr& value, Element type) {
  const OrtApi* a = api();
  if (!value) return Error{"模型没有输出"};
  int is_tensor = 0;
  if (auto e = failed(a->IsTensor(value.get(), &is_tensor))) return Error{*e};
  if (!is_tensor) return Error{"输出不是张量"};
  OrtTensorTypeAndShapeInfo* raw_info = nullptr;
  if (auto e = failed(a->GetTensorTypeAndShape(value.get(), &raw_info))) return Error{*e};
  std::unique_ptr<OrtTensorTypeAndShapeInfo, void (*)(OrtTensorTypeAndShapeInfo*)> info(raw_info,
                                                                                       a->ReleaseTensorTypeAndShapeInfo);
  ONNXTensorElementDataType element{};
  if (auto e = failed(a->GetTensorElementType(info.get(), &element))) return Error{*e};
  // The type is checked before any data is handed out, because the view's pointer is untyped and
  // the caller casts it.
  if (element != onnx_type(type)) return Error{std::string("输出元素类型不是 ") + type_name(type)};
  size_t dims = 0;
  if (auto e = failed(a->GetDimensionsCount(info.get(), &dims))) return Error{*e};
  TensorView view;
  // GetDimensions writes into this buffer, so it gets its length first: shape {1, 1, 2, 3} gives
  // dims 4 and count 6.
  view.shape.resize(dims);
  if (auto e = failed(a->GetDimensions(info.get(), view.shape.data(), dims))) return Error{*e};
  if (auto e = failed(a->GetTensorShapeElementCount(info.get(), &view.count))) return Error{*e};
  void* data = nullptr;
  // An empty tensor succeeds with a null data pointer, so callers must look at count before
  // reading.
  if (view.count > 0) {
    if (auto e = failed(a->GetTensorMutableData(value.get(), &data))) return Error{*e};
  }
  view.data = data;
  return view;
}

}  // namespace onnx_runtime
