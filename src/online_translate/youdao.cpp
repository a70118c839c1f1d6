/*
 * Sends one picture to Youdao and turns the answer into a TranslateResult. The picture is first
 * fitted to the upload bound, then Base64-encoded, signed together with a fresh salt and the
 * current time, and posted as a form. A service error code ends the call with an error; otherwise
 * the translated picture and the text regions are read leniently, so missing fields leave empty
 * values.
 */
#include "online_translate/youdao.h"

#include <chrono>

#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include "common/base64.h"
#include "online_translate/digest.h"
#include "online_translate/endpoints.h"
#include "online_translate/http.h"
#include "online_translate/request_support.h"

namespace online_translate {

using nlohmann::json;

namespace {

// Parsed JSON strings are valid UTF-8: every byte but a continuation byte starts a character.
std::size_t char_count(const std::string& s) {
  std::size_t n = 0;
  // Continuation bytes have the form 10xxxxxx, which the mask reduces to 0x80. "é" followed by "a"
  // is C3 A9 61, so two bytes count and the result is 2.
  for (unsigned char c : s) n += (c & 0xC0) != 0x80;
  return n;
}

}  // namespace

std::string youdao_sign_input(std::string_view q) {
  // Base64 text is ASCII, so characters and bytes agree.
  if (q.size() <= 20) return std::string(q);
  // With at least 21 characters the two ends cannot overlap. The Base64 of a picture with 5,000
  // characters gives its first 10, "5000" and its last 10.
  return fmt::format("{}{}{}", q.substr(0, 10), q.size(), q.substr(q.size() - 10));
}

std::string youdao_sign(const std::string& app_key, std::string_view q, const std::string& salt,
                        const std::string& curtime, const std::string& secret) {
  return digest::sha256_hex(app_key + youdao_sign_input(q) + salt + curtime + secret);
}

Result<TranslateResult> youdao_ocr_translate(std::string picture, const std::string& from, const std::string& to,
                                             const std::string& app_key, const std::string& secret) {
  auto prepared = prepare_png(std::move(picture));
  if (!prepared) return Error{prepared.error()};
  // The signature is made over this plain Base64 text; form_encode escapes it only afterwards, for
  // transport.
  const std::string q = base64::encode(prepared->bytes);
  const std::string salt = make_salt();
  const auto secs = std::chrono::duration_cast<std::chrono::seconds>(
                        std::chrono::system_clock::now().time_since_epoch()).count();
  // A clock set before 1970 would give a negative number, so 0 is sent instead. The same text must
  // go into the signature and the form.
  const std::string curtime = std::to_string(secs < 0 ? 0 : secs);
  const std::string sign = youdao_sign(app_key, q, salt, curtime, secret);

  net::http::Request request;
  request.url = endpoints::youdao_ocr_url();
  request.headers = {{"Content-Type", "application/x-www-form-urlencoded"}};
  request.body = net::http::form_encode({
      {"type", "1"}, {"from", from}, {"to", to}, {"appKey", app_key}, {"salt", salt}, {"sign", sign},
      {"signType", "v3"}, {"curtime", curtime}, {"docType", "json"}, {"render", "1"}, {"q", q},
  });
  auto body = http::post("有道", std::move(request));
  if (!body) return Error{body.error()};
  json answer;
  try {
    answer = parse_answer(*body);
  } catch (const std::exception& e) {
    return Error{fmt::format("解析有道响应失败: {}", e.what())};
  }

  const std::string code = string_member(answer, "errorCode");
  // An answer without a code is treated as a success, like "0".
  if (!code.empty() && code != "0") {
    spdlog::warn("[在线翻译][有道] 调用失败 errorCode={} 响应={}", code, redact_response_for_log(answer));
    return Error{fmt::format("TRANSLATE_API_ERROR:有道错误码 {}", code)};
  }

  TranslateResult result;
  // The size comes from the prepared picture, which may have been scaled down, because the regions
  // refer to the pixels that were sent.
  result.img_w = prepared->width;
  result.img_h = prepared->height;
  const std::string keys = key_list_for_log(&answer);
  if (auto found = first_string_field({&answer}, {"render_image", "renderImage", "image", "renderedImage", "render"})) {
    // Logged before the move below, which leaves the string without its content.
    spdlog::debug("[在线翻译][有道] 顶层keys={} 整图命中字段=\"{}\"(len={})", keys, found->first,
                  char_count(found->second));
    result.fused_image_base64 = std::move(found->second);
  } else {
    // A successful answer holds the recognised text: only its shape is logged.
    spdlog::debug("[在线翻译][有道] 顶层keys={} 未命中整图候选字段; 响应(脱敏)={}", keys, shape_for_log(answer));
  }
  if (answer.is_object()) {
    if (auto regions = answer.find("resRegions"); regions != answer.end() && regions->is_array()) {
      for (const auto& entry : *regions) {
        TranslateRegion r;
        if (entry.is_object()) {
          if (auto box = entry.find("boundingBox"); box != entry.end() && box->is_string()) {
            const RectNumbers n = parse_rect(box->get_ref<const std::string&>(), ',');
            r.x = n.x, r.y = n.y, r.w = n.w, r.h = n.h;
          }
          r.context = string_member(entry, "context");
          r.translated = string_member(entry, "tranContent");
        }
        // Added even when the entry is no object, so the regions keep the number and order of the
        // service's list.
        result.regions.push_back(std::move(r));
      }
    }
  }
  return result;
}

}  // namespace online_translate
