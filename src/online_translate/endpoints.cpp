/*
 * Builds the full request address of each service from a host and a fixed path, with environment
 * overrides compiled in only for test builds.
 */
#include "online_translate/endpoints.h"

#include <cstdlib>

#include "online_translate/build_config.h"

namespace online_translate::endpoints {
namespace {

// Without the test switch, the name goes unused and the result is empty.
std::string env_or_empty([[maybe_unused]] const char* name) {
#if VANTRIX_TRANSLATE_TEST_OVERRIDES
  if (const char* v = std::getenv(name)) return v;
#endif
  return {};
}

// An override replaces scheme and host together, and one set to an empty text counts as unset.
std::string url(const char* override_var, const char* host, const char* path) {
  std::string base = env_or_empty(override_var);
  if (base.empty()) base = std::string("https://") + host;
  return base + path;
}

}  // namespace

std::string baidu_picture_url() {
  return url("VANTRIX_TEST_BAIDU_TRANSLATE_BASE", build_config::kBaiduHost, "/api/trans/sdk/picture");
}

std::string youdao_ocr_url() { return url("VANTRIX_TEST_YOUDAO_TRANSLATE_BASE", build_config::kYoudaoHost, "/ocrtransapi"); }

std::string test_ca_file() { return env_or_empty("VANTRIX_TEST_TRANSLATE_CA"); }

}  // namespace online_translate::endpoints
