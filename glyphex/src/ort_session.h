// A thin layer over ONNX Runtime's C function table: one environment, sessions loaded from
// model files, and runs of one float tensor in and one float tensor out.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

struct OrtApi;
struct OrtEnv;
struct OrtSession;
struct OrtSessionOptions;
struct OrtValue;

namespace glyphex {

// The runtime refused a call; what() is the runtime's own message.
class OrtError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A model answered something the caller cannot read (wrong type or shape).
class InferenceError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The function-table version this program is written against.
inline constexpr uint32_t kOrtApiVersion = 24;

// The first output of one run. `data` stays valid as long as this object lives.
struct ModelOutput {
  std::vector<int64_t> shape;
  const float* data = nullptr;
  size_t count = 0;  // number of float values behind `data`
  std::shared_ptr<OrtValue> value;
};

class MappedFile;
class OrtRuntime;

// Where the build puts a model's graph optimised for this processor, in the runtime's own
// format: beside the model, named after it, the processor's tag (cpu_tag.h) and the model
// file's size and modification time, so that a model replaced later is never paired with the
// graph of the one before. Empty when the model file cannot be looked at.
std::string OptimisedModelPath(const std::string& model_path);

// Session settings: graph optimisation "all" (99), four intra-operation threads that sleep
// rather than spin when idle, CPU only; a model in the runtime's own format is used in place,
// straight from its mapped file.
class SessionSettings {
 public:
  explicit SessionSettings(const OrtRuntime& runtime);
  // For the build step that makes the optimised models: a session made with these settings
  // also saves its optimised graph to `save_optimised_to`, in the runtime's own format.
  SessionSettings(const OrtRuntime& runtime, const std::string& save_optimised_to);
  const OrtSessionOptions* get() const { return options_.get(); }

 private:
  std::shared_ptr<OrtSessionOptions> options_;
};

// A model's session. When the build left an optimised graph for this processor beside the
// model, that one is used; the model file itself when there is none or it does not load.
class OrtModel {
 public:
  OrtModel(const OrtRuntime& runtime, const SessionSettings& settings, const std::string& path);
  ~OrtModel();
  OrtModel(const OrtModel&) = delete;
  OrtModel& operator=(const OrtModel&) = delete;

  // Runs the model on a planar float buffer of shape [1, 3, H, W] wrapped without copying.
  ModelOutput Run(std::vector<float>& planar, const std::array<int64_t, 4>& shape) const;

 private:
  const OrtApi* api_;
  // Declared before the session, so the session (which may point into it) goes first.
  std::unique_ptr<MappedFile> model_bytes_;
  std::shared_ptr<OrtSession> session_;
};

class OrtRuntime {
 public:
  // Creates the environment with log level warning and the given log identifier.
  explicit OrtRuntime(const char* log_id);

  const OrtApi* api() const { return api_; }
  OrtEnv* env() const { return env_.get(); }

 private:
  const OrtApi* api_ = nullptr;
  std::shared_ptr<OrtEnv> env_;
};

}  // namespace glyphex
