// The command line of glyphex: options, the model paths they lead to, and one whole run.
#pragma once

#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

namespace glyphex {

struct Options {
  std::string image;
  std::string engine = "small";
  std::string models;  // empty: the executable's folder + "/models"
  float det_thresh = 0.3f;
  float box_thresh = 0.6f;
  float unclip = 1.6f;
  bool use_cls = false;
  std::string cls_model;  // empty: models root + "/cls.onnx"
  bool json = false;
};

enum class ParseStatus { kOk, kHelp, kUsageError };

struct ParseOutcome {
  ParseStatus status = ParseStatus::kOk;
  Options options;
  std::string error;       // one line for standard error, without its line feed; may be empty
  bool print_usage = false;
};

// `args` without the program name.
ParseOutcome ParseArguments(const std::vector<std::string>& args);

// Parses the longest numeric prefix after leading white space ("0.5abc" is 0.5); hexadecimal,
// "inf", "infinity" and "nan" are numbers too. False when there is no number or it does not
// fit a 32-bit float.
bool ParseThreshold(const std::string& text, float& value);

struct ModelPaths {
  std::string det;
  std::string rec;
  std::string dict;
  std::string cls;  // empty unless the classifier is asked for
};

// Joins the paths as plain text with "/", as given: a trailing slash in the root stays.
ModelPaths DeriveModelPaths(const Options& options);

std::string UsageText();

// The whole program after the arguments are known: checks, engine, report. Returns the exit
// code: 0 success or help, 2 usage error, 3 a needed file is missing or the picture is refused
// (not a regular file, or too large), 4 the models do not load or a model fails while it runs.
// `on_reported`, when given, is called with the exit code once the report is on `out`, while
// the engine is still loaded: a program that ends its process there spares itself the
// engine's teardown.
int Run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
        const std::function<void(int exit_code)>& on_reported = {});

}  // namespace glyphex
