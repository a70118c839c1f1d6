#include "cli.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <exception>
#include <future>
#include <ostream>

#include <opencv2/core.hpp>

#include "engine.h"
#include "image_io.h"
#include "picture_decoder.h"
#include "png_decode.h"
#include "ort_session.h"
#include "process_info.h"
#include "report.h"

namespace glyphex {
namespace {

constexpr int kExitOk = 0;
constexpr int kExitUsage = 2;
constexpr int kExitMissingFile = 3;
constexpr int kExitEngine = 4;

ParseOutcome usage_error(std::string error, bool print_usage) {
  ParseOutcome outcome;
  outcome.status = ParseStatus::kUsageError;
  outcome.error = std::move(error);
  outcome.print_usage = print_usage;
  return outcome;
}

std::string engine_folder(const std::string& engine) {
  return engine == "tiny" ? "PP-OCRv6_tiny" : "PP-OCRv6_small";
}

std::string dictionary_name(const std::string& engine) {
  return engine == "tiny" ? "ppocr_v6_tiny_keys.txt" : "ppocr_v6_small_keys.txt";
}

// Writes the message for a missing or unreadable file; true when the file is there.
bool check_file(const std::string& path, const char* missing_prefix, std::ostream& err) {
  const PathCheck check = FileExists(path);
  if (check.state == PathState::kExists) return true;
  if (check.state == PathState::kMissing) {
    err << missing_prefix << path << '\n';
  } else {
    err << "Cannot access " << path << ": " << check.error << '\n';
  }
  return false;
}

}  // namespace

bool ParseThreshold(const std::string& text, float& value) {
  const char* begin = text.c_str();
  char* end = nullptr;
  errno = 0;
  const float parsed = std::strtof(begin, &end);
  if (end == begin) return false;
  // Overflow to infinity, and underflow to zero or a denormal, do not fit; the words
  // "inf" and "nan" are numbers as they are.
  if (errno == ERANGE) return false;
  value = parsed;
  return true;
}

ParseOutcome ParseArguments(const std::vector<std::string>& args) {
  ParseOutcome outcome;
  Options& o = outcome.options;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // The value of an option is the next argument, whatever it holds.
    auto next_value = [&](std::string& value) {
      if (i + 1 >= args.size()) return false;
      value = args[++i];
      return true;
    };
    if (arg == "-h" || arg == "--help") {
      outcome.status = ParseStatus::kHelp;
      return outcome;
    }
    if (arg == "--engine" || arg == "--models" || arg == "--cls-model") {
      std::string& target = arg == "--engine" ? o.engine : arg == "--models" ? o.models : o.cls_model;
      if (!next_value(target)) return usage_error("Missing value for " + arg, false);
    } else if (arg == "--det-thresh" || arg == "--box-thresh" || arg == "--unclip") {
      float& target = arg == "--det-thresh" ? o.det_thresh
                      : arg == "--box-thresh" ? o.box_thresh
                                              : o.unclip;
      std::string value;
      if (!next_value(value)) return usage_error("Missing value for " + arg, false);
      if (!ParseThreshold(value, target)) {
        return usage_error("Invalid value for " + arg + ": " + value, false);
      }
    } else if (arg == "--use-cls") {
      o.use_cls = true;
    } else if (arg == "--json") {
      o.json = true;
    } else if (arg.empty() || arg[0] == '-') {
      return usage_error("Unknown option: " + arg, true);
    } else {
      o.image = arg;
    }
  }
  return outcome;
}

ModelPaths DeriveModelPaths(const Options& o) {
  ModelPaths paths;
  paths.det = o.models + "/" + engine_folder(o.engine) + "/det.onnx";
  paths.rec = o.models + "/" + engine_folder(o.engine) + "/rec.onnx";
  paths.dict = o.models + "/" + dictionary_name(o.engine);
  if (o.use_cls) paths.cls = o.cls_model.empty() ? o.models + "/cls.onnx" : o.cls_model;
  return paths;
}

std::string UsageText() {
  return "PP-OCRv6 CLI Demo  [backend: CPU (compile-time fixed)]\n"
         "Usage: glyphex <image> [options]\n"
         "  --engine tiny|small     model size (default: small)\n"
         "  --models <dir>          models root (default: <exe>/models)\n"
         "  --use-cls               enable 180-degree direction classification\n"
         "  --cls-model <path>      cls onnx path (default <models>/cls.onnx)\n"
         "  --det-thresh <f>        DB binarization threshold (default 0.3)\n"
         "  --box-thresh <f>        box score threshold (default 0.6)\n"
         "  --unclip <f>            box expand ratio (default 1.6)\n"
         "  --json                  output JSON\n"
         "  -h, --help              show this help\n";
}

int Run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
        const std::function<void(int exit_code)>& on_reported) {
  const ParseOutcome parsed = ParseArguments(args);
  if (parsed.status == ParseStatus::kHelp) {
    out << UsageText();
    return kExitOk;
  }
  if (parsed.status == ParseStatus::kUsageError) {
    if (!parsed.error.empty()) err << parsed.error << '\n';
    if (parsed.print_usage) out << UsageText();
    return kExitUsage;
  }

  Options o = parsed.options;
  if (o.image.empty()) {
    out << UsageText();
    return kExitUsage;
  }
  if (o.engine != "tiny" && o.engine != "small") {
    err << "engine must be tiny or small\n";
    return kExitUsage;
  }
  if (o.models.empty()) o.models = ExecutableDir() + "/models";

  const ModelPaths paths = DeriveModelPaths(o);
  for (const std::string* model : {&paths.det, &paths.rec, &paths.dict}) {
    if (!check_file(*model, "File not found: ", err)) return kExitMissingFile;
  }
  if (!check_file(o.image, "Image not found: ", err)) return kExitMissingFile;
  if (o.use_cls && !check_file(paths.cls, "cls model not found: ", err)) return kExitMissingFile;
  // A picture that cannot be used is a file problem too, known before any model loads. The
  // bytes read here are the ones decoded, so what was checked is what gets decoded.
  PictureFile picture = ReadPicture(o.image);
  if (!picture.refusal.empty()) {
    err << picture.refusal << '\n';
    return kExitMissingFile;
  }

  // PNGs are decoded directly. Other pictures need the decoder module, whose libraries load
  // while the models do: both take long, and neither needs the other.
  if (!picture.bytes.empty() && !IsPlainPng(picture.bytes)) PreloadPictureDecoder();
  // The picture is decoded and made into the detection model's input on a thread of its own
  // while the runtime starts and the detection model loads: that work needs no model, and on a
  // 1600 x 900 screen it took about 45 ms, twice the runtime's start.
  struct PreparedPicture {
    cv::Mat pixels;
    OcrEngine::DetectionInput detection;
  };
  std::future<PreparedPicture> prepared =
      std::async(std::launch::async, [file = std::move(picture)]() mutable {
        PreparedPicture p;
        p.pixels = DecodePicture(file);
        file = {};
        p.detection = OcrEngine::PrepareDetection(p.pixels);
        return p;
      });

  OcrEngine engine;
  engine.SetThresholds(o.det_thresh, o.box_thresh, o.unclip);
  const auto load_failed = [&] {
    err << "LoadModels failed: " << engine.LastError() << '\n';
    return kExitEngine;
  };
  if (!engine.BeginLoad(paths.det, paths.rec, paths.dict, paths.cls)) return load_failed();

  // The text boxes are found while the recognition model still loads. A model that does not
  // load is still the first thing reported, as when all loaded first.
  std::exception_ptr failure;
  cv::Mat pixels;
  OcrEngine::Detection detection;
  try {
    PreparedPicture p = prepared.get();
    pixels = std::move(p.pixels);
    detection = engine.Detect(std::move(p.detection));
  } catch (...) {
    failure = std::current_exception();
  }
  if (!engine.FinishLoad()) return load_failed();

  OcrResult result;
  try {
    if (failure) std::rethrow_exception(failure);
    result = engine.Recognise(pixels, detection);
  } catch (const std::exception& e) {
    err << "OCR failed: " << (dynamic_cast<const OrtError*>(&e) ? "ONNX Runtime error: " : "")
        << e.what() << '\n';
    return kExitEngine;
  }

  const ReportInfo info{o.engine, engine.Backend(), engine.ClsEnabled(), o.image};
  out << (o.json ? JsonReport(info, result) : TextReport(info, result));
  if (on_reported) on_reported(kExitOk);
  return kExitOk;
}

}  // namespace glyphex
