/*
 * Checks the command line from raw arguments to exit code, mostly with tables of cases. Parsing
 * yields a status, an error text, a usage flag and an Options value; the path test fills an
 * Options by hand and turns it into model paths. Run gets string streams for output and errors, so
 * each case compares the exit code and both texts exactly. Its cases all end in help or a usage
 * error, so they need no model files.
 */
#include "cli.h"

#include <algorithm>
#include <cmath>
#include <sstream>

#include <gtest/gtest.h>

namespace glyphex {
namespace {

using Args = std::vector<std::string>;

TEST(ParseArguments, ReadsOptionsLeftToRightLastValueWinning) {
  // The list holds no program name; its first element is already the picture. --models consumes
  // "-m", which leaves b.png as a second bare argument that replaces a.png.
  const ParseOutcome p = ParseArguments({"a.png", "--engine", "tiny", "--models", "-m", "b.png",
                                         "--use-cls", "--cls-model", "c.onnx", "--engine",
                                         "small", "--det-thresh", "0.5xyz", "--box-thresh", "-1",
                                         "--unclip", "2"});
  ASSERT_EQ(p.status, ParseStatus::kOk);
  EXPECT_EQ(p.options.image, "b.png");  // the last bare argument
  EXPECT_EQ(p.options.engine, "small");
  EXPECT_EQ(p.options.models, "-m");  // a value may start with "-"
  EXPECT_TRUE(p.options.use_cls);
  EXPECT_EQ(p.options.cls_model, "c.onnx");
  EXPECT_FALSE(p.options.json);
  EXPECT_FLOAT_EQ(p.options.det_thresh, 0.5f);
  // Parsing asks for a number, not for a sensible range, so a negative threshold gets through.
  EXPECT_FLOAT_EQ(p.options.box_thresh, -1.0f);
  EXPECT_FLOAT_EQ(p.options.unclip, 2.0f);
}

TEST(ParseArguments, DefaultsWhenOnlyAPictureIsGiven) {
  const ParseOutcome p = ParseArguments({"a.png"});
  ASSERT_EQ(p.status, ParseStatus::kOk);
  EXPECT_EQ(p.options.engine, "small");
  EXPECT_EQ(p.options.models, "");
  EXPECT_FLOAT_EQ(p.options.det_thresh, 0.3f);
  EXPECT_FLOAT_EQ(p.options.box_thresh, 0.6f);
  EXPECT_FLOAT_EQ(p.options.unclip, 1.6f);
  EXPECT_FALSE(p.options.use_cls);
  EXPECT_FALSE(p.options.json);
}

TEST(ParseArguments, AnOptionTakesTheNextArgumentWhateverItIs) {
  // The first --json is read as a flag; the second is consumed as the value of --models.
  const ParseOutcome p = ParseArguments({"pic", "--json", "--models", "--json"});
  ASSERT_EQ(p.status, ParseStatus::kOk);
  EXPECT_TRUE(p.options.json);
  EXPECT_EQ(p.options.models, "--json");
}

TEST(ParseArguments, StopsAtTheFirstErrorOrHelp) {
  struct Case {
    Args args;
    ParseStatus status;
    std::string error;
    bool usage;
  };
  // Arguments after the deciding one have no effect: "-h" wins over a later "-x" but loses to an
  // earlier one. The usage flag goes with unknown options, not with missing or invalid values.
  // 1e39 is refused because it exceeds the largest float, about 3.4e38.
  const Case cases[] = {
      {{"-h"}, ParseStatus::kHelp, "", false},
      {{"a.png", "--help", "-x"}, ParseStatus::kHelp, "", false},
      {{"-x", "-h"}, ParseStatus::kUsageError, "Unknown option: -x", true},
      {{"a.png", "-x"}, ParseStatus::kUsageError, "Unknown option: -x", true},
      {{"a.png", ""}, ParseStatus::kUsageError, "Unknown option: ", true},
      {{"a.png", "--JSON"}, ParseStatus::kUsageError, "Unknown option: --JSON", true},
      {{"a.png", "--models"}, ParseStatus::kUsageError, "Missing value for --models", false},
      {{"--engine"}, ParseStatus::kUsageError, "Missing value for --engine", false},
      {{"--unclip"}, ParseStatus::kUsageError, "Missing value for --unclip", false},
      {{"--det-thresh", "abc"}, ParseStatus::kUsageError, "Invalid value for --det-thresh: abc",
       false},
      {{"--box-thresh", "1e39", "-h"}, ParseStatus::kUsageError,
       "Invalid value for --box-thresh: 1e39", false},
  };
  for (const Case& c : cases) {
    const ParseOutcome p = ParseArguments(c.args);
    EXPECT_EQ(p.status, c.status) << c.args[0];
    EXPECT_EQ(p.error, c.error) << c.args[0];
    EXPECT_EQ(p.print_usage, c.usage) << c.args[0];
  }
}

TEST(ParseThreshold, TakesTheLongestNumericPrefix) {
  struct Case {
    std::string text;
    bool ok;
    float value;
  };
  const Case cases[] = {
      {"0.5abc", true, 0.5f}, {"  0.25", true, 0.25f}, {"-3", true, -3.0f},
      {"0x1p-2", true, 0.25f}, {"1e-3x", true, 0.001f}, {"7", true, 7.0f},
      {"abc", false, 0.0f},   {"", false, 0.0f},       {"1e39", false, 0.0f},
  };
  for (const Case& c : cases) {
    // No case expects -99, so a success that leaves the result unwritten is caught. After a
    // failure the value is not checked.
    float value = -99.0f;
    EXPECT_EQ(ParseThreshold(c.text, value), c.ok) << c.text;
    if (c.ok) {
      EXPECT_FLOAT_EQ(value, c.value) << c.text;
    }
  }
  // NaN is unequal even to itself, so it cannot go through the table's float comparison and needs
  // isnan.
  float value = 0.0f;
  ASSERT_TRUE(ParseThreshold("infinity", value));
  EXPECT_TRUE(std::isinf(value));
  ASSERT_TRUE(ParseThreshold("nan", value));
  EXPECT_TRUE(std::isnan(value));
}

TEST(DeriveModelPaths, JoinsAsPlainText) {
  Options o;
  o.models = "m";
  o.engine = "tiny";
  ModelPaths p = DeriveModelPaths(o);
  EXPECT_EQ(p.det, "m/PP-OCRv6_tiny/det.onnx");
  EXPECT_EQ(p.rec, "m/PP-OCRv6_tiny/rec.onnx");
  EXPECT_EQ(p.dict, "m/ppocr_v6_tiny_keys.txt");
  EXPECT_EQ(p.cls, "");

  // The same Options is reused, so changes add up from here on. The slash is added whatever the
  // folder name ends with, hence "m//".
  o.models = "m/";
  o.engine = "small";
  o.use_cls = true;
  p = DeriveModelPaths(o);
  EXPECT_EQ(p.det, "m//PP-OCRv6_small/det.onnx");
  EXPECT_EQ(p.rec, "m//PP-OCRv6_small/rec.onnx");
  EXPECT_EQ(p.dict, "m//ppocr_v6_small_keys.txt");
  EXPECT_EQ(p.cls, "m//cls.onnx");

  // A classifier path given by the user is taken as it stands, without the models folder in front.
  o.cls_model = "own.onnx";
  EXPECT_EQ(DeriveModelPaths(o).cls, "own.onnx");
  o.use_cls = false;
  EXPECT_EQ(DeriveModelPaths(o).cls, "");  // --cls-model alone changes nothing
}

TEST(UsageText, IsElevenLines) {
  const std::string usage = UsageText();
  EXPECT_EQ(std::count(usage.begin(), usage.end(), '\n'), 11);
  EXPECT_EQ(usage.substr(0, usage.find('\n')),
            "PP-OCRv6 CLI Demo  [backend: CPU (compile-time fixed)]");
  EXPECT_NE(usage.find("\n  -h, --help              show this help\n"), std::string::npos);
}

TEST(Run, UsageErrorsPrintNothingElse) {
  struct Case {
    Args args;
    int code;
    std::string out, err;
  };
  const Case cases[] = {
      {{}, 2, UsageText(), ""},
      {{"-h"}, 0, UsageText(), ""},
      {{"--engine", "Small"}, 2, UsageText(), ""},  // the picture test comes first
      {{"a.png", "--engine", "Small"}, 2, "", "engine must be tiny or small\n"},
      {{"a.png", "--models"}, 2, "", "Missing value for --models\n"},
      {{"a.png", "-x"}, 2, UsageText(), "Unknown option: -x\n"},
  };
  for (const Case& c : cases) {
    std::ostringstream out, err;
    // The qualified name is needed: inside a TEST body a plain Run would find the private member
    // of testing::Test first.
    EXPECT_EQ(glyphex::Run(c.args, out, err), c.code);
    EXPECT_EQ(out.str(), c.out);
    EXPECT_EQ(err.str(), c.err);
  }
}

}  // namespace
}  // namespace glyphex
