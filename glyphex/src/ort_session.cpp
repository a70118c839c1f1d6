#include "ort_session.h"

#include <sys/stat.h>

#include <onnxruntime_c_api.h>

#include "cpu_tag.h"
#include "mapped_file.h"

namespace glyphex {
namespace {

// Turns a status the runtime handed back into an exception carrying its message.
void check(const OrtApi* api, OrtStatus* status) {
  if (status == nullptr) return;
  std::string message = api->GetErrorMessage(status);
  api->ReleaseStatus(status);
  throw OrtError(message);
}

template <typename T, typename Release>
std::shared_ptr<T> own(T* object, Release release) {
  return std::shared_ptr<T>(object, [release](T* p) {
    if (p != nullptr) release(p);
  });
}

const OrtApi* fetch_api() {
  const OrtApiBase* base = OrtGetApiBase();
  const OrtApi* api = base != nullptr ? base->GetApi(kOrtApiVersion) : nullptr;
  if (api == nullptr) {
    std::string version = base != nullptr ? base->GetVersionString() : "unknown";
    throw OrtError("this ONNX Runtime (" + version + ") does not offer interface version " +
                   std::to_string(kOrtApiVersion));
  }
  return api;
}

// A name the runtime allocated with its default allocator, freed the same way.
std::shared_ptr<char> own_name(const OrtApi* api, OrtAllocator* allocator, char* name) {
  return std::shared_ptr<char>(name, [api, allocator](char* p) {
    if (p == nullptr) return;
    if (OrtStatus* status = api->AllocatorFree(allocator, p)) api->ReleaseStatus(status);
  });
}

}  // namespace

std::string OptimisedModelPath(const std::string& model_path) {
  struct stat st {};
  if (::stat(model_path.c_str(), &st) != 0) return {};
  const long long mtime_ns =
      static_cast<long long>(st.st_mtim.tv_sec) * 1'000'000'000LL + st.st_mtim.tv_nsec;
  return model_path + "." + CpuTag() + "." + std::to_string(st.st_size) + "-" +
         std::to_string(mtime_ns) + ".ort";
}

OrtRuntime::OrtRuntime(const char* log_id) : api_(fetch_api()) {
  OrtEnv* env = nullptr;
  check(api_, api_->CreateEnv(ORT_LOGGING_LEVEL_WARNING, log_id, &env));
  env_ = own(env, api_->ReleaseEnv);
}

SessionSettings::SessionSettings(const OrtRuntime& runtime) {
  const OrtApi* api = runtime.api();
  OrtSessionOptions* options = nullptr;
  check(api, api->CreateSessionOptions(&options));
  options_ = own(options, api->ReleaseSessionOptions);
  check(api, api->SetSessionGraphOptimizationLevel(options, ORT_ENABLE_ALL));
  check(api, api->SetIntraOpNumThreads(options, 4));
  // Idle pool threads wait asleep instead of spinning: a run is one picture, the spinning
  // threads of the sessions took over a quarter of its processor time, and on a busy machine
  // they take it from the threads that load and run the models.
  check(api, api->AddSessionConfigEntry(options, "session.intra_op.allow_spinning", "0"));
  // The optimised graphs the build leaves beside the models (glyphex/tools/optimise_model.cpp)
  // are in the runtime's own format. Read from a mapped file, such a graph and its weights are
  // used where they lie: no parse, no graph work and no copy of some 15 MB, which were most of
  // a run on a one-line picture. The entries do nothing to a plain ONNX model.
  check(api, api->AddSessionConfigEntry(options, "session.use_ort_model_bytes_directly", "1"));
  check(api, api->AddSessionConfigEntry(options, "session.use_ort_model_bytes_for_initializers",
                                        "1"));
}

SessionSettings::SessionSettings(const OrtRuntime& runtime, const std::string& save_optimised_to)
    : SessionSettings(runtime) {
  const OrtApi* api = runtime.api();
  check(api, api->AddSessionConfigEntry(options_.get(), "session.save_model_format", "ORT"));
  check(api, api->SetOptimizedModelFilePath(options_.get(), save_optimised_to.c_str()));
}

OrtModel::OrtModel(const OrtRuntime& runtime, const SessionSettings& settings,
                   const std::string& path)
    : api_(runtime.api()) {
  OrtSession* session = nullptr;
  if (const std::string optimised = OptimisedModelPath(path); !optimised.empty()) {
    model_bytes_ = MappedFile::Open(optimised);
  }
  if (model_bytes_) {
    // One made by another runtime version, or damaged, is refused; the model itself still
    // serves, with the same result.
    if (OrtStatus* status = api_->CreateSessionFromArray(runtime.env(), model_bytes_->data(),
                                                         model_bytes_->size(), settings.get(),
                                                         &session)) {
      api_->ReleaseStatus(status);
      session = nullptr;
      model_bytes_.reset();
    }
  }
  if (session == nullptr) {
    // On Linux the runtime takes file paths as the UTF-8 bytes themselves.
    check(api_, api_->CreateSession(runtime.env(), path.c_str(), settings.get(), &session));
  }
  session_ = own(session, api_->ReleaseSession);
}

OrtModel::~OrtModel() = default;

ModelOutput OrtModel::Run(std::vector<float>& planar, const std::array<int64_t, 4>& shape) const {
  OrtMemoryInfo* memory_raw = nullptr;
  check(api_, api_->CreateCpuMemoryInfo(OrtArenaAllocator, OrtMemTypeDefault, &memory_raw));
  auto memory = own(memory_raw, api_->ReleaseMemoryInfo);

  OrtValue* input_raw = nullptr;
  check(api_, api_->CreateTensorWithDataAsOrtValue(memory.get(), planar.data(),
                                                   planar.size() * sizeof(float), shape.data(),
                                                   shape.size(),
                                                   ONNX_TENSOR_ELEMENT_DATA_TYPE_FLOAT, &input_raw));
  auto input = own(input_raw, api_->ReleaseValue);

  OrtAllocator* allocator = nullptr;
  check(api_, api_->GetAllocatorWithDefaultOptions(&allocator));
  char* input_name_raw = nullptr;
  check(api_, api_->SessionGetInputName(session_.get(), 0, allocator, &input_name_raw));
  auto input_name = own_name(api_, allocator, input_name_raw);
  char* output_name_raw = nullptr;
  check(api_, api_->SessionGetOutputName(session_.get(), 0, allocator, &output_name_raw));
  auto output_name = own_name(api_, allocator, output_name_raw);

  const char* input_names[] = {input_name.get()};
  const char* output_names[] = {output_name.get()};
  const OrtValue* inputs[] = {input.get()};
  OrtValue* output_raw = nullptr;
  check(api_, api_->Run(session_.get(), nullptr, input_names, inputs, 1, output_names, 1,
                        &output_raw));

  ModelOutput out;
  out.value = own(output_raw, api_->ReleaseValue);

  int is_tensor = 0;
  check(api_, api_->IsTensor(output_raw, &is_tensor));
  if (is_tensor == 0) throw InferenceError("the model's first output is not a tensor");

  OrtTensorTypeAndShapeInfo* info_raw = nullptr;
  check(api_, api_->GetTensorTypeAndShape(output_raw, &info_raw));
  auto info = own(info_raw, api_->ReleaseTensorTypeAndShapeInfo);
  ONNXTensorElementDataType type = ONNX_TENSOR_ELEMENT_DATA_TYPE_UNDEFINED;
  check(api_, api_->GetTensorElementType(info.get(), &type));
  if (type != ONNX_TENSOR_ELEMENT_DATA_TYPE_FLOAT) {
    throw InferenceError("the model's first output is not a 32-bit float tensor");
  }
  size_t rank = 0;
  check(api_, api_->GetDimensionsCount(info.get(), &rank));
  out.shape.resize(rank);
  if (rank > 0) check(api_, api_->GetDimensions(info.get(), out.shape.data(), rank));
  check(api_, api_->GetTensorShapeElementCount(info.get(), &out.count));

  void* data = nullptr;
  check(api_, api_->GetTensorMutableData(output_raw, &data));
  out.data = static_cast<const float*>(data);
  if (out.data == nullptr) out.count = 0;
  return out;
}

}  // namespace glyphex
