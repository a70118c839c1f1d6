// The glyphex program as its callers see it: arguments in; report, messages and exit code out.
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <regex>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

#include "cli.h"
#include "forged_pictures.h"
#include "image_io.h"
#include "run_program.h"
#include "support/temp_home.h"
#include "test_paths.h"

namespace glyphex {
namespace {

namespace fs = std::filesystem;
using test::fixtures;
using test::ProgramRun;

// Starts the built program as a separate process and hands back its exit code, output and error
// text. GoogleTest makes a new object of this class for each test, so each has its own temporary
// folder, and links or files made by one test cannot meet those of another.
class GlyphexProgram : public ::testing::Test {
 protected:
  ProgramRun run(const std::vector<std::string>& args) const {
    return test::run_program(GLYPHEX_TEST_EXE, args, scratch_);
  }

  // A models root holding the given files (as links to the real ones, or empty stand-ins).
  fs::path models_root(const std::string& name, bool det, bool rec, bool dict) {
    // A file whose flag is false is simply absent. Tests use that either to check the complaint
    // about it or to put a file of their own in its place.
    const fs::path root = tmp_.root() / name;
    fs::create_directories(root / "PP-OCRv6_small");
    // create_symlink takes the target first and the link second; the lambda turns that round so
    // that the calls below read as place and content.
    auto place = [](const fs::path& at, const std::string& target) {
      fs::create_symlink(target, at);
    };
    if (det) place(root / "PP-OCRv6_small" / "det.onnx", test::det_model());
    if (rec) place(root / "PP-OCRv6_small" / "rec.onnx", test::rec_model());
    // The dictionary lies in the root itself, not in the engine's folder with the two models.
    if (dict) place(root / "ppocr_v6_small_keys.txt", test::dictionary());
    return root;
  }

  static nlohmann::json parse_report(const ProgramRun& r) {
    // ASSERT needs a function returning void, so these are EXPECTs and the parse goes ahead even
    // after a failed run. Output that is no JSON then makes parse throw, which fails the test as
    // well.
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.err, "");
    return nlohmann::json::parse(r.out);
  }

  TempHome tmp_;
  // Members are initialised in the order they are declared, so this has to stay below tmp_.
  fs::path scratch_ = tmp_.root();
  const std::string hello_ = (fixtures() / "hello.png").string();
  const std::string chinese_ = (fixtures() / "chinese.png").string();
  const std::string bundle_models_ = GLYPHEX_TEST_BUNDLE_MODELS;
};

// The usage goes to the normal output and not to the error output, though the exit code is that of
// a usage error. Asking for help prints the same text but ends with zero.
TEST_F(GlyphexProgram, AloneItPrintsTheUsageAndEndsWithTwo) {
  const ProgramRun r = run({});
  EXPECT_EQ(r.exit_code, 2);
  EXPECT_EQ(r.out, UsageText());
  EXPECT_EQ(r.err, "");
}

TEST_F(GlyphexProgram, HelpPrintsTheUsageAndEndsWithZero) {
  for (const char* flag : {"-h", "--help"}) {
    const ProgramRun r = run({flag});
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.out, UsageText());
    EXPECT_EQ(r.err, "");
  }
}

TEST_F(GlyphexProgram, AMissingOptionValueIsReportedWithEmptyOutput) {
  for (const char* option : {"--models", "--engine", "--cls-model", "--det-thresh"}) {
    // The option is the last argument, so there is nothing left to be its value. Unlike an unknown
    // option, this prints no usage text.
    const ProgramRun r = run({hello_, option});
    EXPECT_EQ(r.exit_code, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, std::string("Missing value for ") + option + "\n");
  }
}

TEST_F(GlyphexProgram, UnknownOptionsAndBadEnginesAreUsageErrors) {
  ProgramRun r = run({hello_, "-x"});
  EXPECT_EQ(r.exit_code, 2);
  EXPECT_EQ(r.err, "Unknown option: -x\n");
  EXPECT_EQ(r.out, UsageText());

  // An empty argument behind the picture is treated as an unknown option, so the message ends
  // right after the colon and the space.
  r = run({hello_, ""});
  EXPECT_EQ(r.exit_code, 2);
  EXPECT_EQ(r.err, "Unknown option: \n");

  // Engine names are matched by case: small is accepted, Small is not.
  r = run({hello_, "--engine", "Small"});
  EXPECT_EQ(r.exit_code, 2);
  EXPECT_EQ(r.err, "engine must be tiny or small\n");
  EXPECT_EQ(r.out, "");
}

TEST_F(GlyphexProgram, MissingModelFilesAreNamedInOrder) {
  // Each of the three roots gets one step further than the one before: the first lacks the
  // detection model, the second has it but lacks the recognition model, the third lacks only the
  // dictionary. The message must name the first file that is absent.
  const fs::path none = models_root("none", false, false, false);
  const fs::path det_only = models_root("det", true, false, false);
  const fs::path no_dict = models_root("nodict", true, true, false);
  struct Case {
    std::vector<std::string> args;
    std::string err;
  };
  // The expected paths show that the root is joined as plain text: a root given with a slash at
  // its end yields two slashes in the message, with nothing tidied away.
  const Case cases[] = {
      {{hello_, "--models", none.string()},
       "File not found: " + none.string() + "/PP-OCRv6_small/det.onnx\n"},
      {{hello_, "--models", none.string() + "/"},
       "File not found: " + none.string() + "//PP-OCRv6_small/det.onnx\n"},
      {{hello_, "--engine", "tiny", "--models", none.string() + "/"},
       "File not found: " + none.string() + "//PP-OCRv6_tiny/det.onnx\n"},
      {{hello_, "--models", det_only.string()},
       "File not found: " + det_only.string() + "/PP-OCRv6_small/rec.onnx\n"},
      {{hello_, "--models", no_dict.string()},
       "File not found: " + no_dict.string() + "/ppocr_v6_small_keys.txt\n"},
  };
  for (const Case& c : cases) {
    const ProgramRun r = run(c.args);
    EXPECT_EQ(r.exit_code, 3);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(r.out, "");
  }
}

TEST_F(GlyphexProgram, AMissingPictureOrClassifierEndsWithThree) {
  // The models are complete here, so the run gets past their check and the picture or the
  // classifier is what stops it.
  const fs::path models = models_root("all", true, true, true);
  const std::string missing = (tmp_.root() / "gone.png").string();
  ProgramRun r = run({missing, "--models", models.string()});
  EXPECT_EQ(r.exit_code, 3);
  EXPECT_EQ(r.err, "Image not found: " + missing + "\n");

  // Without --cls-model the classifier is looked for as cls.onnx in the models root, and
  // models_root never puts one there. With the option, the given path is the one named in the
  // message.
  r = run({hello_, "--models", models.string(), "--use-cls"});
  EXPECT_EQ(r.exit_code, 3);
  EXPECT_EQ(r.err, "cls model not found: " + models.string() + "/cls.onnx\n");

  r = run({hello_, "--models", models.string(), "--use-cls", "--cls-model", missing});
  EXPECT_EQ(r.exit_code, 3);
  EXPECT_EQ(r.err, "cls model not found: " + missing + "\n");
  EXPECT_EQ(r.out, "");
}

TEST_F(GlyphexProgram, ReadsEnglishKeepingTheSpaceBetweenWords) {
  const ProgramRun r = run({hello_, "--json", "--models", bundle_models_});
  const nlohmann::json report = parse_report(r);
  EXPECT_EQ(report["engine"], "small");
  EXPECT_EQ(report["backend"], "CPU");
  EXPECT_EQ(report["cls"], false);
  EXPECT_TRUE(report["inference_ms"].is_number_integer());
  EXPECT_TRUE(report["memory_mb"].is_number_unsigned());
  // Has to be an ASSERT, since indexing a const JSON array past its end is undefined and the lines
  // below read element 0.
  ASSERT_EQ(report["count"], 1);
  ASSERT_EQ(report["results"].size(), 1u);
  EXPECT_EQ(report["results"][0]["text"], "Hello 123");
  EXPECT_EQ(report["results"][0]["box"].size(), 4u);
  // rfind with position 0 can only match at the very start, so this asks whether the output begins
  // with the text. It is checked on the raw output because parsing loses the order of the keys and
  // the layout.
  EXPECT_EQ(r.out.rfind("{\n  \"engine\": \"small\",\n  \"backend\": \"CPU\",\n  \"cls\": false,\n", 0),
            0u);
}

// A report that never reached the caller must not pass for a run that found nothing.
TEST_F(GlyphexProgram, AReportThatCannotBeWrittenEndsWithAFailure) {
  // One run for each way of writing to the output: the JSON report, the text report and the usage
  // text.
  const std::vector<std::vector<std::string>> runs = {
      {hello_, "--json", "--models", bundle_models_}, {hello_, "--models", bundle_models_}, {"--help"}};
  for (const auto& args : runs) {
    // /dev/full is a device that refuses every write with the error for a full disk, which makes
    // the failure certain without filling one.
    const ProgramRun r = test::run_program(GLYPHEX_TEST_EXE, args, scratch_,
                                           std::chrono::seconds(180), "/dev/full");
    EXPECT_EQ(r.exit_code, 1) << args[0];
    EXPECT_EQ(r.err, "Failed to write the report: No space left on device\n") << args[0];
  }
}

TEST_F(GlyphexProgram, ReadsAChineseSentence) {
  const nlohmann::json report = parse_report(run({chinese_, "--json", "--models", bundle_models_}));
  ASSERT_EQ(report["count"], 1);
  EXPECT_EQ(report["results"][0]["text"], "欢迎使用文字识别功能");
}

TEST_F(GlyphexProgram, FindsItsModelsBesideItselfAndPrintsTheTextReport) {
  // No --models here, so the program has to find its models by itself.
  const ProgramRun r = run({hello_});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  // The compared start breaks off right before the confidence, whose digits may vary, and the
  // closing line is looked for separately because its time varies as well.
  EXPECT_EQ(r.out.rfind("========================================\n"
                        " PP-OCRv6 CLI  engine=small  backend=CPU  cls=off\n"
                        " image: " + hello_ + "\n"
                        "----------------------------------------\n"
                        "[1] Hello 123  (conf=",
                        0),
            0u)
      << r.out;
  EXPECT_NE(r.out.find("\n lines=1  time="), std::string::npos);
}

// The run's own figures (time, memory) and the picture's path differ from run to run; the
// rest of a report is fixed by the models and the pictures.
std::string without_run_figures(std::string report, const std::string& picture) {
  // Each pattern keeps the label and replaces the number, so "inference_ms": 412 becomes
  // "inference_ms": <ms>. A time may carry a minus sign, a memory figure may not.
  report = std::regex_replace(report, std::regex(R"("inference_ms": -?\d+)"),
                              R"("inference_ms": <ms>)");
  report = std::regex_replace(report, std::regex(R"("memory_mb": \d+)"), R"("memory_mb": <mb>)");
  report = std::regex_replace(report, std::regex(R"(time=-?\d+ms  mem=\d+MB)"),
                              "time=<ms>ms  mem=<mb>MB");
  // Searched as plain text, since a path can hold characters that mean something in a regular
  // expression. A report without this line stays as it is.
  const std::string line = " image: " + picture + "\n";
  if (const size_t at = report.find(line); at != std::string::npos) {
    report.replace(at, line.size(), " image: <picture>\n");
  }
  return report;
}

// The confidences of a report, in order, and the report with each of them as "<conf>". They
// come from floating-point work whose last digits differ between processors (AVX-512 or not,
// Intel or AMD), so they are compared within a bound; the digits the report prints are
// checked by the report tests.
struct Confidences {
  std::vector<double> values;
  std::string report;
};
Confidences split_confidences(const std::string& report) {
  // Group 1 is the label of either report form and group 2 the number. From conf=0.998 the value
  // 0.998 is collected and conf=<conf> stays in the text. The pattern is static because building a
  // regex is costly and it never changes.
  static const std::regex number(R"(("confidence": |conf=)([0-9.eE+-]+))");
  Confidences c;
  for (std::sregex_iterator it(report.begin(), report.end(), number), end; it != end; ++it) {
    c.values.push_back(std::stod((*it)[2].str()));
  }
  c.report = std::regex_replace(report, number, "$1<conf>");
  return c;
}

TEST_F(GlyphexProgram, ReportsMatchTheRecordedOnes) {
  struct Case {
    std::string picture;
    std::vector<std::string> options;
    std::string recorded;
  };
  const std::vector<Case> cases = {
      {"hello", {"--json"}, "hello.json"},
      {"hello", {}, "hello.txt"},
      {"chinese", {"--json"}, "chinese.json"},
      {"chinese", {}, "chinese.txt"},
      {"mixed", {"--json"}, "mixed.json"},
      {"mixed", {"--json", "--use-cls"}, "mixed.cls.json"},
      {"blank", {"--json"}, "blank.json"},
      {"blank", {}, "blank.txt"},
  };
  for (const Case& c : cases) {
    const std::string picture = (fixtures() / (c.picture + ".png")).string();
    // No --models is given, so these runs use the models the program finds by itself.
    std::vector<std::string> args = {picture};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const ProgramRun r = run(args);
    EXPECT_EQ(r.exit_code, 0) << c.recorded << ": " << r.err;
    const Confidences got = split_confidences(without_run_figures(r.out, picture));
    // The recorded report only has its confidences split off. It must therefore already hold <ms>,
    // <mb> and <picture> where the run's own figures and path would stand, or the texts below
    // cannot match.
    const Confidences recorded = split_confidences(test::slurp(fixtures() / "reports" / c.recorded));
    EXPECT_EQ(got.report, recorded.report) << c.recorded;
    // Equal counts are needed before the loop, which uses one index for both lists.
    ASSERT_EQ(got.values.size(), recorded.values.size()) << c.recorded;
    for (size_t i = 0; i < got.values.size(); ++i) {
      // The bound is absolute: 0.99871 against 0.99865 passes with a difference of 0.00006, while
      // 0.9987 against 0.9985 fails.
      EXPECT_NEAR(got.values[i], recorded.values[i], 1e-4) << c.recorded << " line " << i + 1;
    }
  }
}

TEST_F(GlyphexProgram, TheClassifierTurnsUpsideDownText) {
  cv::Mat picture = cv::imread(hello_);
  // Half a turn keeps the text line horizontal, so it is still a line to be found but reads upside
  // down. The expected text is the same as for the unturned picture.
  cv::rotate(picture, picture, cv::ROTATE_180);
  const std::string turned = (tmp_.root() / "turned.png").string();
  ASSERT_TRUE(cv::imwrite(turned, picture));
  const nlohmann::json report =
      parse_report(run({turned, "--json", "--models", bundle_models_, "--use-cls"}));
  EXPECT_EQ(report["cls"], true);
  ASSERT_EQ(report["count"], 1);
  EXPECT_EQ(report["results"][0]["text"], "Hello 123");
}

TEST_F(GlyphexProgram, AClassifierPathWithoutUseClsChangesNothing) {
  // The path leads nowhere on purpose. With --use-cls a missing classifier ends the run with
  // three, so a normal report shows that the path was not acted on.
  const nlohmann::json report = parse_report(
      run({hello_, "--json", "--models", bundle_models_, "--cls-model", "/nonexistent.onnx"}));
  EXPECT_EQ(report["cls"], false);
}

TEST_F(GlyphexProgram, NonAsciiPathsWork) {
  const fs::path models = tmp_.root() / "模型 ü";
  // A link is enough to give the models a path with spaces and non-ASCII letters, without copying
  // them.
  fs::create_directory_symlink(bundle_models_, models);
  const fs::path picture = tmp_.root() / "图片.png";
  fs::copy_file(chinese_, picture);
  const nlohmann::json report =
      parse_report(run({picture.string(), "--json", "--models", models.string()}));
  ASSERT_EQ(report["count"], 1);
  EXPECT_EQ(report["results"][0]["text"], "欢迎使用文字识别功能");
}

TEST_F(GlyphexProgram, AFolderAsPictureGivesAnEmptyReport) {
  const ProgramRun r = run({tmp_.root().string(), "--json", "--models", bundle_models_});
  EXPECT_EQ(r.exit_code, 0);
  // A folder exists, so it is not reported as missing, and it does not end with three as pipes and
  // devices do. The time and memory are exactly zero here, which is why the whole output can be
  // compared.
  EXPECT_EQ(r.out,
            "{\n  \"engine\": \"small\",\n  \"backend\": \"CPU\",\n  \"cls\": false,\n"
            "  \"inference_ms\": 0,\n  \"memory_mb\": 0,\n  \"count\": 0,\n"
            "  \"results\": [\n  ]\n}\n");
}

// Models that would end the run with four if they were loaded: a refused picture ends it first.
TEST_F(GlyphexProgram, PicturesThatCannotBeReadSafelyEndWithThreeBeforeTheModelsLoad) {
  // The recognition model is left out so that the next line creates a new file. Had it been
  // linked, the stream would follow the link and overwrite the real model.
  const fs::path models = models_root("badrec", true, false, true);
  std::ofstream(models / "PP-OCRv6_small" / "rec.onnx") << "not a model";
  const std::string pipe = (tmp_.root() / "pipe.png").string();
  // Opening a pipe for reading waits until someone writes to it, and nobody does here, so the
  // program has to judge the kind of file before it opens it in that way.
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  const std::string zero_link = (tmp_.root() / "zero.png").string();
  // Reading this would never come to an end. The link has a picture's name, so the refusal must
  // come from what the link leads to.
  fs::create_symlink("/dev/zero", zero_link);
  const std::string huge = (tmp_.root() / "huge.png").string();
  fs::copy_file(hello_, huge);
  // One byte above the limit, the smallest size that must be refused: 268435456 + 1 = 268435457,
  // the number in the expected message.
  fs::resize_file(huge, kMaxFileBytes + 1);  // sparse: no room taken on disk
  const std::string bomb = (tmp_.root() / "bomb.jpg").string();
  // A small file that claims 20000 x 20000 = 400000000 pixels, eight times the limit of 50000000,
  // so its size on disk gives no hint.
  std::ofstream(bomb, std::ios::binary) << test::jpeg_claiming(20000, 20000);
  struct Case {
    std::string picture;
    std::string err;
  };
  const Case cases[] = {
      {pipe, "Image is not a regular file: " + pipe + "\n"},
      {"/dev/zero", "Image is not a regular file: /dev/zero\n"},
      {zero_link, "Image is not a regular file: " + zero_link + "\n"},
      {huge, "Image file too large: " + huge + " (268435457 bytes, at most 268435456)\n"},
      {bomb, "Image too large: " + bomb + " (20000x20000 pixels, at most 50000000)\n"},
  };
  for (const Case& c : cases) {
    const ProgramRun r = run({c.picture, "--json", "--models", models.string()});
    EXPECT_EQ(r.exit_code, 3) << c.picture;
    EXPECT_EQ(r.err, c.err) << c.picture;
    EXPECT_EQ(r.out, "") << c.picture;
  }
}

TEST_F(GlyphexProgram, FilesThatAreNoPictureGiveAnEmptyReport) {
  const std::string text = (tmp_.root() / "notes.png").string();
  std::ofstream(text) << "hello";
  const std::string empty = (tmp_.root() / "empty.png").string();
  // Creates an empty file. The braces matter: with round brackets the line would declare a stream
  // named empty instead of opening the path.
  std::ofstream{empty};
  // Headers of a side of zero, which the codecs refuse by throwing rather than by no picture.
  const std::string flat = (tmp_.root() / "flat.pfm").string();
  std::ofstream(flat) << "PF\n200 0\n-1.0\n";
  const std::string thin = (tmp_.root() / "thin.pam").string();
  std::ofstream(thin) << "P7\nWIDTH 0\nHEIGHT 4\nDEPTH 3\nMAXVAL 255\nTUPLTYPE RGB\nENDHDR\n";
  for (const std::string& picture : {text, empty, flat, thin}) {
    // parse_report also asks for exit code 0 and no error text, so such a file counts as a picture
    // without text and not as a failure.
    const nlohmann::json report =
        parse_report(run({picture, "--json", "--models", bundle_models_}));
    EXPECT_EQ(report["count"], 0) << picture;
  }
}

TEST_F(GlyphexProgram, ModelsThatDoNotLoadEndWithFour) {
  const fs::path models = models_root("badrec", true, false, true);
  std::ofstream(models / "PP-OCRv6_small" / "rec.onnx") << "not a model";
  const ProgramRun r = run({hello_, "--models", models.string()});
  EXPECT_EQ(r.exit_code, 4);
  // Only the start is compared, because what follows is the wording of ONNX Runtime.
  EXPECT_EQ(r.err.rfind("LoadModels failed: ONNX Runtime error: ", 0), 0u) << r.err;
  EXPECT_EQ(r.out, "");
}

// The detection runs while the recognition model loads; a model that does not load is still
// what the run reports, not the detection's own failure.
TEST_F(GlyphexProgram, AModelThatDoesNotLoadIsReportedBeforeAFailedDetection) {
  const fs::path models = models_root("flatdet_badrec", false, false, true);
  // This model makes the detection fail on its own, as the det2d case further down shows. Both
  // failures end with four, so only the message tells which of them was reported.
  fs::create_symlink(fixtures() / "flat.onnx", models / "PP-OCRv6_small" / "det.onnx");
  std::ofstream(models / "PP-OCRv6_small" / "rec.onnx") << "not a model";
  const ProgramRun r = run({hello_, "--models", models.string()});
  EXPECT_EQ(r.exit_code, 4);
  EXPECT_EQ(r.err.rfind("LoadModels failed: ONNX Runtime error: ", 0), 0u) << r.err;
  EXPECT_EQ(r.out, "");
}

// Models whose outputs have another shape or type than the program reads.
TEST_F(GlyphexProgram, OutputsOfTheWrongShapeEndWithFourAndAMessage) {
  struct Case {
    std::string name;
    // Paths of the models to link in; an empty cls means a run without the classifier.
    std::string det, rec, cls;
    std::string err;
  };
  const std::string flat = (fixtures() / "flat.onnx").string();
  const std::string scalar = (fixtures() / "scalar.onnx").string();
  const std::string int64 = (fixtures() / "int64.onnx").string();
  // Each case has one wrong model among real ones, so the run reaches the step that reads its
  // output. All end with four like a model that does not load, but the message starts with "OCR
  // failed" instead of "LoadModels failed".
  const Case cases[] = {
      {"det2d", flat, test::rec_model(), "",
       "OCR failed: detection output has 2 dimensions, expected 4\n"},
      {"detint", int64, test::rec_model(), "",
       "OCR failed: the model's first output is not a 32-bit float tensor\n"},
      {"rec2d", test::det_model(), flat, "",
       "OCR failed: recognition output has 2 dimensions, expected 3\n"},
      {"cls0d", test::det_model(), test::rec_model(), scalar,
       "OCR failed: classifier output holds only 1 of the 2 scores it needs\n"},
  };
  for (const Case& c : cases) {
    // A root of its own for each case, since create_symlink throws if the link already exists.
    const fs::path root = tmp_.root() / c.name;
    fs::create_directories(root / "PP-OCRv6_small");
    fs::create_symlink(c.det, root / "PP-OCRv6_small" / "det.onnx");
    fs::create_symlink(c.rec, root / "PP-OCRv6_small" / "rec.onnx");
    fs::create_symlink(test::dictionary(), root / "ppocr_v6_small_keys.txt");
    std::vector<std::string> args = {hello_, "--json", "--models", root.string()};
    if (!c.cls.empty()) {
      args.insert(args.end(), {"--use-cls", "--cls-model", c.cls});
    }
    const ProgramRun r = run(args);
    EXPECT_EQ(r.exit_code, 4) << c.name;
    EXPECT_EQ(r.err, c.err) << c.name;
    EXPECT_EQ(r.out, "") << c.name;
  }
}

}  // namespace
}  // namespace glyphex
