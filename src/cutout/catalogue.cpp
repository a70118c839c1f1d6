#include "cutout/catalogue.h"

#include <mutex>
#include <system_error>

#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include "onnx_runtime/resources.h"
#include "platform/folders.h"
#include "settings/settings_file.h"
#include "telemetry_vps/events.h"

namespace cutout {
namespace {

namespace fs = std::filesystem;

// Hosts and digests are build settings (CMakeLists.txt), so a build can point elsewhere.
std::string code_host_asset(const char* file) {
  return fmt::format("https://{}/{}/rembg/releases/download/v0.0.0/{}", VANTRIX_MODEL_CODE_HOST,
                     VANTRIX_MODEL_CODE_OWNER, file);
}

std::vector<CatalogueEntry> build_catalogue() {
  const std::array<float, 3> imagenet_mean{0.485f, 0.456f, 0.406f}, imagenet_std{0.229f, 0.224f, 0.225f};
  const std::array<float, 3> half{0.5f, 0.5f, 0.5f}, one{1.0f, 1.0f, 1.0f};
  return {
      {"u2netp", "u2netp.onnx", code_host_asset("u2netp.onnx"), VANTRIX_MODEL_MD5_U2NETP, "U2Net · 极速",
       "内置 · 4.6MB", 320, imagenet_mean, imagenet_std, true},
      {"isnet-general-use", "isnet-general-use.onnx", code_host_asset("isnet-general-use.onnx"),
       VANTRIX_MODEL_MD5_ISNET, "ISNet · 高质量", "需下载 · 约 179MB", 1024, half, one, false},
      {"rmbg-14", "rmbg14_quant.onnx",
       fmt::format("https://{}/briaai/RMBG-1.4/resolve/main/onnx/model_quantized.onnx?download=true",
                   VANTRIX_MODEL_HUB_HOST),
       VANTRIX_MODEL_MD5_RMBG14, "RMBG-1.4 · 推荐", "内置 · 44MB", 1024, half, one, true},
      {"rmbg-20", "rmbg20_quant.onnx",
       fmt::format("https://{}/{}/bria-rmbg-2.0-web/resolve/main/onnx/model_quantized.onnx?download=true",
                   VANTRIX_MODEL_HUB_HOST, VANTRIX_MODEL_HUB_OWNER),
       VANTRIX_MODEL_MD5_RMBG20, "RMBG-2.0 · 最新", "需下载 · 约 366MB", 1024, imagenet_mean, imagenet_std, false},
  };
}

bool path_exists(const fs::path& p) {
  std::error_code ec;
  return fs::exists(p, ec);
}

// The selection made in this process; empty until the first one.
struct CutoutState {
  std::mutex mu;
  std::optional<std::string> id;
};

CutoutState& state() {
  static CutoutState s;
  return s;
}

}  // namespace

const std::vector<CatalogueEntry>& catalogue() {
  static const std::vector<CatalogueEntry> entries = build_catalogue();
  return entries;
}

const CatalogueEntry* find_entry(std::string_view id) {
  for (const auto& entry : catalogue()) {
    if (entry.id == id) return &entry;
  }
  return nullptr;
}

std::string unknown_model_text(std::string_view id) { return fmt::format("未知模型: {}", id); }

std::optional<fs::path> resource_model_path(const std::string& file) {
  return onnx_runtime::find_resource(fs::path("cutout") / file);
}

Result<fs::path> models_dir() {
  auto data = platform::data_dir();
  if (!data) return Error{"取数据目录失败: " + data.error()};
  fs::path dir = *data / "models";
  std::error_code ec;
  if (!fs::is_directory(dir, ec)) {
    fs::create_directories(dir, ec);
    if (ec) return Error{"创建模型目录失败: " + ec.message()};
  }
  return dir;
}

Result<fs::path> model_path(const CatalogueEntry& entry) {
  auto dir = models_dir();
  if (dir && path_exists(*dir / entry.file)) return *dir / entry.file;
  // A models folder that cannot be made keeps only downloads out, not the copies we carry.
  if (auto res = resource_model_path(entry.file)) return *res;
  if (!dir) return dir;
  return *dir / entry.file;
}

bool is_model_ready(const CatalogueEntry& entry) {
  auto path = model_path(entry);
  if (!path) return false;
  if (path_exists(*path)) return true;
  spdlog::debug("[AI抠图] 模型 {} 未下载，路径={}", entry.id, path->string());
  return false;
}

std::string current_model() {
  {
    std::lock_guard lock(state().mu);
    if (state().id) return *state().id;
  }
  std::string stored = settings::load_settings().cutout_model;
  return find_entry(stored) ? stored : kDefaultModel;
}

Status set_model(const std::string& id) {
  if (!find_entry(id)) return unknown_model_text(id);
  if (!is_model_ready(*find_entry(id))) return kNeedDownloadText;
  {
    std::lock_guard lock(state().mu);
    state().id = id;
  }
  std::string old_id;
  Status saved = settings::update_settings([&](settings::Settings& s) {
    old_id = s.cutout_model;
    s.cutout_model = id;
  });
  if (saved) return saved;
  spdlog::info("[抠图] 模型切换: {} -> {}", old_id, id);
  if (old_id != id) telemetry_vps::record_event("cutout_model_switch", {{"old_model", old_id}, {"new_model", id}});
  return kOk;
}

nlohmann::ordered_json list_models() {
  auto out = nlohmann::ordered_json::array();
  for (const auto& entry : catalogue()) {
    out.push_back({{"id", entry.id},
                   {"label", entry.label},
                   {"size_text", entry.size_text},
                   {"bundled", entry.bundled},
                   {"downloaded", is_model_ready(entry)}});
  }
  return out;
}

Result<bool> is_model_ready_command(const std::string& id) {
  const CatalogueEntry* entry = find_entry(id);
  if (!entry) return Error{unknown_model_text(id)};
  return is_model_ready(*entry);
}

}  // namespace cutout
