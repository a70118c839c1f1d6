// PulseAudio's client library, which PipeWire's pulse server answers as well. System sound
// is an output's monitor source.
#include "platform/audio_capture.h"

#include <pulse/error.h>
#include <pulse/introspect.h>
#include <pulse/mainloop.h>
#include <pulse/simple.h>

#include <string_view>

namespace platform {
namespace {

constexpr const char* kClientName = "Vantrix";
// Reported by format() and used for the rate and channels asked of the server. The sample type is
// named separately in open_audio_stream, so a change of the 32-bit float here must be made there
// too.
constexpr PcmFormat kFormat{48000, 2, 32, true};

// Filled by the callbacks below while list_audio_devices runs its loop. They run inside that
// loop's dispatch, on the same thread, so no lock is needed.
struct Listing {
  std::string default_sink;
  std::string default_source;
  std::vector<AudioDeviceEntry> outputs;
  std::vector<AudioDeviceEntry> inputs;
  int pending = 0;
  bool failed = false;
};

std::string name_of(const char* description, const char* fallback) {
  if (description && *description) return description;
  return fallback ? fallback : "未知设备";
}

void on_server(pa_context*, const pa_server_info* info, void* data) {
  auto* l = static_cast<Listing*>(data);
  if (info) {
    if (info->default_sink_name) l->default_sink = info->default_sink_name;
    if (info->default_source_name) l->default_source = info->default_source_name;
  }
  // Counted down with null info too: a failed request also ends in this call, and the loop would
  // otherwise wait for the deadline.
  --l->pending;
}

void on_sink(pa_context*, const pa_sink_info* info, int eol, void* data) {
  auto* l = static_cast<Listing*>(data);
  // A list callback runs once per device with eol 0 and then a last time with eol nonzero, for the
  // end or for an error. Only that last call counts as the reply.
  if (eol != 0) {
    --l->pending;
    return;
  }
  if (!info || !info->name) return;
  // The default flag stays false here; list_audio_devices sets it once all the replies are in.
  l->outputs.push_back({info->name, name_of(info->description, info->name), AudioDirection::Output, false});
}

void on_source(pa_context*, const pa_source_info* info, int eol, void* data) {
  auto* l = static_cast<Listing*>(data);
  if (eol != 0) {
    --l->pending;
    return;
  }
  // Monitors are outputs seen from the capture side; they are offered as outputs already.
  if (!info || !info->name || info->monitor_of_sink != PA_INVALID_INDEX) return;
  l->inputs.push_back({info->name, name_of(info->description, info->name), AudioDirection::Input, false});
}

class PulseStream final : public AudioStream {
 public:
  // Takes over the connection, which the destructor frees.
  explicit PulseStream(pa_simple* s) : s_(s) {}
  ~PulseStream() override { pa_simple_free(s_); }
  PcmFormat format() const override { return kFormat; }
  Status read(std::span<std::byte> buf) override {
    int error = 0;
    // Blocks until the whole buffer is filled or the connection fails, so the buffer's size sets
    // how long a caller waits.
    if (pa_simple_read(s_, buf.data(), buf.size(), &error) < 0) return std::string(pa_strerror(error));
    return kOk;
  }

 private:
  pa_simple* s_;
};

}  // namespace

Result<std::vector<AudioDeviceEntry>> list_audio_devices(std::chrono::milliseconds limit) {
  pa_mainloop* loop = pa_mainloop_new();
  if (!loop) return Error{"无法创建 PulseAudio 主循环"};
  pa_context* ctx = pa_context_new(pa_mainloop_get_api(loop), kClientName);
  if (!ctx) {
    pa_mainloop_free(loop);
    return Error{"无法创建 PulseAudio 上下文"};
  }
  const auto deadline = std::chrono::steady_clock::now() + limit;
  Listing listing;
  std::string failure;
  bool asked = false;
  // With NOAUTOSPAWN a missing server is an error and none is started. An immediate failure fills
  // `failure`, so the loop below is skipped and the cleanup still runs.
  if (pa_context_connect(ctx, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
    failure = pa_strerror(pa_context_errno(ctx));
  }
  while (failure.empty()) {
    const pa_context_state_t st = pa_context_get_state(ctx);
    if (st == PA_CONTEXT_FAILED || st == PA_CONTEXT_TERMINATED) {
      failure = pa_strerror(pa_context_errno(ctx));
      break;
    }
    // Requests are accepted only once the context is ready. It stays ready on later rounds, so
    // `asked` keeps them from being sent again.
    if (st == PA_CONTEXT_READY && !asked) {
      asked = true;
      // One for each of the three requests below; a request added here must raise this number and
      // count it down in its callback.
      listing.pending = 3;
      // Dropping our reference does not cancel the request; its callback still runs.
      pa_operation_unref(pa_context_get_server_info(ctx, on_server, &listing));
      pa_operation_unref(pa_context_get_sink_info_list(ctx, on_sink, &listing));
      pa_operation_unref(pa_context_get_source_info_list(ctx, on_source, &listing));
    }
    if (asked && listing.pending <= 0) break;
    // Each poll waits at most 50000 microseconds, so the limit is overrun by about 50 ms when the
    // server is silent.
    if (std::chrono::steady_clock::now() >= deadline) {
      failure = "超时";
      break;
    }
    // Never block: the deadline is checked between short iterations.
    if (pa_mainloop_prepare(loop, 50000) < 0 || pa_mainloop_poll(loop) < 0 || pa_mainloop_dispatch(loop) < 0) {
      failure = "PulseAudio 主循环失败";
    }
  }
  // Every way out of the loop comes through here. The context goes before the main loop it is
  // built on, and no callback can reach `listing` afterwards.
  pa_context_disconnect(ctx);
  pa_context_unref(ctx);
  pa_mainloop_free(loop);
  if (!failure.empty()) return Error{failure};

  std::vector<AudioDeviceEntry> all;
  for (auto& d : listing.outputs) {
    d.is_default = !d.id.empty() && d.id == listing.default_sink;
    all.push_back(std::move(d));
  }
  for (auto& d : listing.inputs) {
    // When the server's default source is a monitor, no input is marked, since on_source left
    // monitors out.
    d.is_default = !d.id.empty() && d.id == listing.default_source;
    all.push_back(std::move(d));
  }
  return all;
}

Result<std::unique_ptr<AudioStream>> open_audio_stream(const std::string& device_id, bool loopback) {
  // Asked first without starting a server: the simple client would otherwise spawn a sound
  // server of its own where none runs, which would outlive us.
  if (auto devices = list_audio_devices(std::chrono::milliseconds(1500)); !devices) return Error{devices.error()};
  std::string source;
  // An output "x" is recorded from the source "x.monitor"; an empty id leaves the choice to the
  // server's current default.
  if (loopback) source = device_id.empty() ? "@DEFAULT_MONITOR@" : device_id + ".monitor";
  else source = device_id.empty() ? "@DEFAULT_SOURCE@" : device_id;
  pa_sample_spec sample_format{};
  sample_format.format = PA_SAMPLE_FLOAT32LE;
  sample_format.rate = kFormat.sample_rate;
  sample_format.channels = static_cast<uint8_t>(kFormat.channels);
  // Fragments of 10 ms: a stop is seen within one of them.
  pa_buffer_attr attr{};
  // The largest value leaves the buffer's total length to the server.
  attr.maxlength = static_cast<uint32_t>(-1);
  // 48000 / 100 is 480 frames; at two 32-bit channels, 8 bytes a frame, that makes 3840 bytes.
  attr.fragsize = kFormat.sample_rate / 100 * kFormat.frame_bytes();
  int error = 0;
  pa_simple* s = pa_simple_new(nullptr, kClientName, PA_STREAM_RECORD, source.c_str(),
                               loopback ? "system sound" : "microphone", &sample_format, nullptr, &attr, &error);
  if (!s) return Error{std::string(pa_strerror(error))};
  return std::unique_ptr<AudioStream>(std::make_unique<PulseStream>(s));
}

}  // namespace platform
