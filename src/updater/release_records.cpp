/*
 * Converts JSON text to release and manifest records, writes the release cache back as JSON, and
 * filters releases into candidates. Each public reader parses the text into a Node tree and walks
 * it with read_object, which is driven by a list of Field entries whose callbacks store straight
 * into the record being built. Errors travel up as optional strings, where an empty optional means
 * success, and the first one ends the read. A record filled half-way is dropped with the error and
 * does not reach the caller.
 */
#include "updater/release_records.h"

#include <functional>
#include <limits>

#include <nlohmann/json.hpp>

#include "settings/json_reader.h"

namespace updater {
namespace {

using settings::json::Node;
using Kind = Node::Kind;

// Ties one JSON key to the callback that checks and stores its value. The callback returns an
// error text, or nothing on success.
struct Field {
  const char* key;
  bool required;
  std::function<std::optional<std::string>(const Node&)> read;
};

// Walks the members that are present first and looks for absent required fields afterwards, so a
// value of the wrong type is reported ahead of a missing field. Optional fields that are absent
// leave their targets untouched, which is how the defaults in the record types survive.
std::optional<std::string> read_object(const Node& n, const char* what, const std::vector<Field>& fields) {
  if (n.kind != Kind::Object) return settings::json::invalid_type(n, what);
  std::vector<bool> seen(fields.size(), false);
  for (const auto& [key, value] : n.members) {
    for (size_t i = 0; i < fields.size(); ++i) {
      if (key != fields[i].key) continue;
      // Tested before the callback runs, so a repeated key neither overwrites the first value nor
      // appends a second asset list to it.
      if (seen[i]) return "duplicate field `" + key + "`" + settings::json::position_text(value);
      seen[i] = true;
      if (auto err = fields[i].read(value)) return err;
    }
  }
  for (size_t i = 0; i < fields.size(); ++i) {
    if (fields[i].required && !seen[i]) {
      return "missing field `" + std::string(fields[i].key) + "`" + settings::json::position_text(n);
    }
  }
  return std::nullopt;
}

// The returned callback keeps a reference to `out`, so the target must outlive it. The readers
// here build their field lists inside the call that uses them, while the record is still alive.
// The same holds for flag and unsigned_number.
std::function<std::optional<std::string>(const Node&)> text(std::string& out) {
  return [&out](const Node& v) -> std::optional<std::string> {
    if (v.kind != Kind::String) return settings::json::invalid_type(v, "a string");
    out = v.text;
    return std::nullopt;
  };
}

std::function<std::optional<std::string>(const Node&)> flag(bool& out) {
  return [&out](const Node& v) -> std::optional<std::string> {
    if (v.kind != Kind::Bool) return settings::json::invalid_type(v, "a boolean");
    out = v.boolean;
    return std::nullopt;
  };
}

template <class T>
std::function<std::optional<std::string>(const Node&)> unsigned_number(T& out, const char* expected) {
  return [&out, expected](const Node& v) -> std::optional<std::string> {
    // The range is tested before the cast: 256 for a uint8_t target is an error instead of being
    // stored as 0, while 255 passes.
    if (v.kind != Kind::Unsigned || v.u > std::numeric_limits<T>::max()) {
      return settings::json::invalid_type(v, expected);
    }
    out = static_cast<T>(v.u);
    return std::nullopt;
  };
}

std::optional<std::string> read_asset(const Node& n, GhAsset& a) {
  return read_object(n, "struct GhAsset",
                     {{"name", true, text(a.name)},
                      {"browser_download_url", true, text(a.browser_download_url)},
                      {"size", false, unsigned_number(a.size, "u64")}});
}

std::optional<std::string> read_release(const Node& n, GhRelease& r) {
  auto assets = [&r](const Node& v) -> std::optional<std::string> {
    if (v.kind != Kind::Array) return settings::json::invalid_type(v, "a sequence");
    for (const Node& item : v.items) {
      // Each asset is read into a fresh object, so an omitted size is 0 and not the value of the
      // asset before it.
      GhAsset a;
      if (auto err = read_asset(item, a)) return err;
      r.assets.push_back(std::move(a));
    }
    return std::nullopt;
  };
  return read_object(n, "struct GhRelease",
                     {{"tag_name", true, text(r.tag_name)},
                      {"name", false, text(r.name)},
                      {"body", false, text(r.body)},
                      {"prerelease", false, flag(r.prerelease)},
                      {"draft", false, flag(r.draft)},
                      {"published_at", false, text(r.published_at)},
                      {"assets", false, assets},
                      {"html_url", false, text(r.html_url)}});
}

std::optional<std::string> read_releases(const Node& n, std::vector<GhRelease>& out) {
  if (n.kind != Kind::Array) return settings::json::invalid_type(n, "a sequence");
  for (const Node& item : n.items) {
    GhRelease r;
    if (auto err = read_release(item, r)) return err;
    out.push_back(std::move(r));
  }
  return std::nullopt;
}

}  // namespace

Result<std::vector<GhRelease>> read_release_list(std::string_view text_in) {
  auto root = settings::json::parse(text_in);
  if (!root) return Error{root.error()};
  std::vector<GhRelease> out;
  if (auto err = read_releases(*root, out)) return Error{*err};
  return out;
}

Result<ReleaseCache> read_release_cache(std::string_view text_in) {
  auto root = settings::json::parse(text_in);
  if (!root) return Error{root.error()};
  ReleaseCache cache;
  auto releases = [&cache](const Node& v) { return read_releases(v, cache.releases); };
  // Both fields are required, so a cached list without its ETag is rejected, and so is an ETag
  // without its list.
  if (auto err = read_object(*root, "struct ReleaseCache", {{"etag", true, text(cache.etag)}, {"releases", true, releases}})) {
    return Error{*err};
  }
  return cache;
}

// No top-level field is required here: "{}" parses into a manifest with schema_version 0, rollout
// 100 and empty notes. Refusing an unsupported schema is left to read_update_manifest.
Result<UpdateManifest> read_update_manifest_text(std::string_view text_in) {
  auto root = settings::json::parse(text_in);
  if (!root) return Error{root.error()};
  UpdateManifest m;
  auto latest = [&m](const Node& v) {
    return read_object(v, "struct ManifestLatest", {{"version", false, text(m.latest.version)}});
  };
  auto policy = [&m](const Node& v) {
    return read_object(v, "struct ManifestPolicy",
                       {{"severity", false, text(m.policy.severity)},
                        {"minimum_supported_version", false, text(m.policy.minimum_supported_version)},
                        {"eol_below_version", false, text(m.policy.eol_below_version)},
                        {"rollout_percentage", false, unsigned_number(m.policy.rollout_percentage, "u8")}});
  };
  // The keys are open-ended language codes, so this map is read directly and not through a fixed
  // field list. One value that is not a string fails the whole manifest.
  auto notes = [&m](const Node& v) -> std::optional<std::string> {
    if (v.kind != Kind::Object) return settings::json::invalid_type(v, "a map");
    for (const auto& [key, value] : v.members) {
      if (value.kind != Kind::String) return settings::json::invalid_type(value, "a string");
      m.notes[key] = value.text;
    }
    return std::nullopt;
  };
  if (auto err = read_object(*root, "struct UpdateManifest",
                             {{"schema_version", false, unsigned_number(m.schema_version, "u32")},
                              {"latest", false, latest},
                              {"policy", false, policy},
                              {"notes", false, notes}})) {
    return Error{*err};
  }
  return m;
}

// The keys must match those in read_release, read_asset and read_release_cache, which read this
// text back. ordered_json keeps them in insertion order, where the default json type would sort
// them.
std::string write_release_cache(const ReleaseCache& cache) {
  using J = nlohmann::ordered_json;
  // Starts as an explicit array so that an empty list is written as "[]". A default value would be
  // written as null, which read_releases rejects; the asset list below needs the same.
  J releases = J::array();
  for (const GhRelease& r : cache.releases) {
    J assets = J::array();
    for (const GhAsset& a : r.assets) {
      assets.push_back(J{{"name", a.name}, {"browser_download_url", a.browser_download_url}, {"size", a.size}});
    }
    releases.push_back(J{{"tag_name", r.tag_name},
                         {"name", r.name},
                         {"body", r.body},
                         {"prerelease", r.prerelease},
                         {"draft", r.draft},
                         {"published_at", r.published_at},
                         {"assets", std::move(assets)},
                         {"html_url", r.html_url}});
  }
  J doc{{"etag", cache.etag}, {"releases", std::move(releases)}};
  // A feed text that is not valid UTF-8 is written with replacement characters rather than
  // failing the write.
  return doc.dump(-1, ' ', false, J::error_handler_t::replace);
}

// Takes the list by value so that the kept releases can be moved out of it instead of copied.
std::vector<Candidate> release_candidates(std::vector<GhRelease> list, bool include_beta) {
  std::vector<Candidate> out;
  for (GhRelease& r : list) {
    if (r.draft) continue;
    auto v = parse_version(strip_version_prefix(r.tag_name));
    if (!v) continue;
    // The feed's flag alone decides here; the version parsed from the tag is not consulted.
    if (r.prerelease && !include_beta) continue;
    out.push_back({std::move(*v), std::move(r)});
  }
  return out;
}

}  // namespace updater
