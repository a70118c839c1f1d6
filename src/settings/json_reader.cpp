#include "settings/json_reader.h"

#include <nlohmann/json.hpp>

namespace settings::json {
namespace {

// Builds a Node tree from the SAX events of the library's parser.
class TreeBuilder : public nlohmann::json_sax<nlohmann::json> {
 public:
  Node root;
  std::string error;

  bool null() override { return put(Node{}); }
  bool boolean(bool v) override {
    Node n;
    n.kind = Node::Kind::Bool;
    n.boolean = v;
    return put(std::move(n));
  }
  bool number_integer(number_integer_t v) override {
    Node n;
    n.kind = Node::Kind::Negative;
    n.i = v;
    return put(std::move(n));
  }
  bool number_unsigned(number_unsigned_t v) override {
    Node n;
    n.kind = Node::Kind::Unsigned;
    n.u = v;
    return put(std::move(n));
  }
  bool number_float(number_float_t v, const string_t& literal) override {
    Node n;
    n.kind = Node::Kind::Float;
    n.f = v;
    n.text = literal;
    return put(std::move(n));
  }
  bool string(string_t& v) override {
    Node n;
    n.kind = Node::Kind::String;
    n.text = std::move(v);
    return put(std::move(n));
  }
  bool binary(binary_t&) override { return false; }
  bool start_object(std::size_t) override {
    Node n;
    n.kind = Node::Kind::Object;
    return open(std::move(n));
  }
  bool key(string_t& k) override {
    pending_key_ = std::move(k);
    return true;
  }
  bool end_object() override {
    stack_.pop_back();
    return true;
  }
  bool start_array(std::size_t) override {
    Node n;
    n.kind = Node::Kind::Array;
    return open(std::move(n));
  }
  bool end_array() override {
    stack_.pop_back();
    return true;
  }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& ex) override {
    error = ex.what();
    return false;
  }

 private:
  std::vector<Node*> stack_;
  std::string pending_key_;
  bool have_root_ = false;

  Node* place(Node&& n) {
    if (stack_.empty()) {
      root = std::move(n);
      have_root_ = true;
      return &root;
    }
    Node* parent = stack_.back();
    if (parent->kind == Node::Kind::Array) {
      parent->items.push_back(std::move(n));
      return &parent->items.back();
    }
    parent->members.emplace_back(std::move(pending_key_), std::move(n));
    return &parent->members.back().second;
  }
  bool put(Node&& n) {
    place(std::move(n));
    return true;
  }
  bool open(Node&& n) {
    stack_.push_back(place(std::move(n)));
    return true;
  }
};

std::string strip_library_prefix(std::string msg) {
  // "[json.exception.parse_error.101] parse error at line 1, column 2: ..." reads better
  // without the library's bracketed id.
  if (!msg.empty() && msg.front() == '[') {
    auto close = msg.find("] ");
    if (close != std::string::npos) msg = msg.substr(close + 2);
  }
  return msg;
}

}  // namespace

Result<Node> parse(std::string_view text) {
  if (text.size() >= 3 && static_cast<unsigned char>(text[0]) == 0xEF &&
      static_cast<unsigned char>(text[1]) == 0xBB && static_cast<unsigned char>(text[2]) == 0xBF) {
    // The library would skip a byte-order mark silently; the file format does not allow one.
    return Error{"expected value at line 1 column 1"};
  }
  TreeBuilder b;
  bool ok = nlohmann::json::sax_parse(text, &b, nlohmann::json::input_format_t::json, true, false);
  if (!ok) return Error{strip_library_prefix(b.error.empty() ? "parse error" : b.error)};
  return std::move(b.root);
}

std::string describe(const Node& n) {
  switch (n.kind) {
    case Node::Kind::Null: return "null";
    case Node::Kind::Bool: return std::string("boolean `") + (n.boolean ? "true" : "false") + "`";
    case Node::Kind::Unsigned: return "integer `" + std::to_string(n.u) + "`";
    case Node::Kind::Negative: return "integer `" + std::to_string(n.i) + "`";
    case Node::Kind::Float: return "floating point `" + n.text + "`";
    case Node::Kind::String: return "string \"" + n.text + "\"";
    case Node::Kind::Array: return "sequence";
    case Node::Kind::Object: return "map";
  }
  return "value";
}

}  // namespace settings::json
