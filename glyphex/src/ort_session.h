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

class OrtRuntime;

// Session settings: graph optimisation "all" (99), four intra-operation threads that sleep
// rather than spin when idle, CPU only.
class SessionSettings {
 public:
  explicit SessionSettings(const OrtRuntime& runtime);
  const OrtSessionOptions* get() const { return options_.get(); }

 private:
  std::shared_ptr<OrtSessionOptions> options_;
};

class OrtModel {
 public:
  OrtModel(const OrtRuntime& runtime, const SessionSettings& settings, const std::string& path);

  // Runs the model on a planar float buffer of shape [1, 3, H, W] wrapped without copying.
  ModelOutput Run(std::vector<float>& planar, const std::array<int64_t, 4>& shape) const;

 private:
  const OrtApi* api_;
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
