/*
 * Sends one picture to Baidu's picture translation and turns the JSON answer into a
 * TranslateResult. The picture is first made small enough, then signed and posted as multipart
 * parts, and the answer is checked for an error code before its fused picture and text regions are
 * read. Failures at any of these steps come back as error texts.
 */
#include "online_translate/baidu.h"

#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include "online_translate/digest.h"
#include "online_translate/endpoints.h"
#include "online_translate/http.h"
#include "online_translate/request_support.h"

namespace online_translate {

using nlohmann::json;

// The order of the joined pieces is part of the signature. "APICUID" and "mac" must stay equal to
// the cuid and mac parts of the request below.
std::string baidu_sign(const std::string& app_id, const std::string& picture_md5, const std::string& salt,
                       const std::string& secret) {
  return digest::md5_hex(app_id + picture_md5 + salt + "APICUID" + "mac" + secret);
}

Result<TranslateResult> baidu_picture_translate(std::string picture, const std::string& from, const std::string& to,
                                                const std::string& app_id, const std::string& secret) {
  auto prepared = prepare_png(std::move(picture));
  if (!prepared) return Error{prepared.error()};
  const std::string salt = make_salt();
  // The MD5 is taken over the prepared bytes, since prepare_png may have re-encoded the picture
  // and the signature must match what is uploaded.
  const std::string sign = baidu_sign(app_id, digest::md5_hex(prepared->bytes), salt, secret);

  net::http::Request request;
  request.url = endpoints::baidu_picture_url();
  request.parts = {
      {"from", from, {}, {}},        {"to", to, {}, {}},     {"appid", app_id, {}, {}},  {"salt", salt, {}, {}},
      {"cuid", "APICUID", {}, {}},   {"mac", "mac", {}, {}}, {"version", "3", {}, {}},   {"paste", "1", {}, {}},
      {"sign", sign, {}, {}},        {"image", prepared->bytes, "image.png", "image/png"},
  };
  auto body = http::post("百度", std::move(request));
  if (!body) return Error{body.error()};
  json answer;
  try {
    answer = parse_answer(*body);
  } catch (const std::exception& e) {
    return Error{fmt::format("解析百度响应失败: {}", e.what())};
  }

  // An answer with no error_code keeps "0", the value that stands for success.
  std::string code = "0";
  if (answer.is_object()) {
    auto it = answer.find("error_code");
    if (it != answer.end() && it->is_string()) code = it->get<std::string>();
  }
  if (code != "0") {
    const std::string msg = string_member(answer, "error_msg");
    spdlog::warn("[在线翻译][百度] 调用失败 error_code={} error_msg={} 响应={}", code, msg,
                 redact_response_for_log(answer));
    return Error{fmt::format("TRANSLATE_API_ERROR:百度错误码 {} {}", code, msg)};
  }

  TranslateResult result;
  result.img_w = prepared->width;
  result.img_h = prepared->height;
  // Stays null when there is no "data"; first_string_field skips a null candidate and
  // key_list_for_log prints [] for it.
  const json* data = nullptr;
  if (answer.is_object()) {
    if (auto it = answer.find("data"); it != answer.end()) data = &*it;
  }
  // Both spellings are tried inside "data" before either is tried at the root.
  if (auto found = first_string_field({data, &answer}, {"paste_img", "pasteImg"})) {
    result.fused_image_base64 = std::move(found->second);
  } else {
    // A successful answer holds the recognised text: only its shape is logged.
    spdlog::debug("[在线翻译][百度] 未命中整图(paste_img/pasteImg); data.keys={} 响应(脱敏)={}", key_list_for_log(data),
                  shape_for_log(answer));
  }
  if (const json* content = read_data_content(answer); content && content->is_array()) {
    for (const auto& entry : *content) {
      TranslateRegion r;
      if (entry.is_object()) {
        if (auto rect = entry.find("rect"); rect != entry.end() && rect->is_string()) {
          // "10 20 30 40" gives x=10, y=20, w=30, h=40; a text without exactly four usable numbers
          // leaves the region at zeros.
          const RectNumbers n = parse_rect(rect->get_ref<const std::string&>(), ' ');
          r.x = n.x, r.y = n.y, r.w = n.w, r.h = n.h;
        }
        r.context = string_member(entry, "src");
        r.translated = string_member(entry, "dst");
      }
      // Pushed even when the entry is no object, so regions keep the count and order of the
      // content array.
      result.regions.push_back(std::move(r));
    }
  }
  return result;
}

}  // namespace online_translate
