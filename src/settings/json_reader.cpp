/*
 * Turns settings text into a Node tree by way of the library's SAX events. The cursor notes how
 * many bytes the library has taken, the builder reads that mark at each event, and the line
 * counter makes a position of it. Containers still open sit on a stack of pointers into the tree,
 * and each new value goes into the innermost one. A callback that answers false ends the parse,
 * and `parse` then hands on the text left in `error`.
 */
#include "settings/json_reader.h"

#include <iterator>

#include <nlohmann/json.hpp>

namespace settings::json {
namespace {

// The library's SAX events carry no position. The text is fed through this iterator, which
// records how far the library has read, so that each event can tell where it happened.
class Cursor {
 public:
  using iterator_category = std::input_iterator_tag;
  using value_type = char;
  using difference_type = std::ptrdiff_t;
  using pointer = const char*;
  using reference = const char&;

  // The mark lives outside the cursor, so whatever copies the library makes all report to the same
  // place.
  Cursor(const char* p, const char** reached) : p_(p), reached_(reached) {}
  reference operator*() const { return *p_; }
  Cursor& operator++() {
    ++p_;
    // The mark moves forward only; a copy that lags behind must not pull it back.
    if (p_ > *reached_) *reached_ = p_;
    return *this;
  }
  Cursor operator++(int) {
    Cursor old = *this;
    ++*this;
    return old;
  }
  bool operator==(const Cursor& o) const { return p_ == o.p_; }
  bool operator!=(const Cursor& o) const { return p_ != o.p_; }

 private:
  const char* p_;
  const char** reached_;
};

// Turns byte offsets, which only grow while the text is read, into lines and columns.
class LineCounter {
 public:
  explicit LineCounter(std::string_view text) : text_(text) {}
  std::pair<uint32_t, uint32_t> at(size_t offset) {
    if (offset > text_.size()) offset = text_.size();
    for (; scanned_ < offset; ++scanned_) {
      if (text_[scanned_] == '\n') {
        ++line_;
        line_start_ = scanned_ + 1;
      }
    }
    return {line_, static_cast<uint32_t>(offset - line_start_)};
  }

 private:
  std::string_view text_;
  size_t scanned_ = 0;
  size_t line_start_ = 0;
  uint32_t line_ = 1;
};

std::string at_text(std::pair<uint32_t, uint32_t> pos) {
  return " at line " + std::to_string(pos.first) + " column " + std::to_string(pos.second);
}

// Builds a Node tree from the SAX events of the library's parser.
class TreeBuilder : public nlohmann::json_sax<nlohmann::json> {
 public:
  explicit TreeBuilder(std::string_view text) : text_(text), reached_(text.data()), lines_(text) {}

  Node root;
  std::string error;
  // The cursors keep this address, so the builder must stay where it is while they are in use.
  const char** reached() { return &reached_; }

  bool null() override { return put(Node{}, read_so_far()); }
  bool boolean(bool v) override {
    Node n;
    n.kind = Node::Kind::Bool;
    n.boolean = v;
    return put(std::move(n), read_so_far());
  }
  // The library calls this for integers written with a minus sign and `number_unsigned` for the
  // others, which is how the two kinds are told apart.
  bool number_integer(number_integer_t v) override {
    Node n;
    n.kind = Node::Kind::Negative;
    n.i = v;
    return put(std::move(n), number_end());
  }
  bool number_unsigned(number_unsigned_t v) override {
    Node n;
    n.kind = Node::Kind::Unsigned;
    n.u = v;
    return put(std::move(n), number_end());
  }
  // Integers too large for 64 bits arrive here as well, so the literal is the one exact record of
  // what was written.
  bool number_float(number_float_t v, const string_t& literal) override {
    Node n;
    n.kind = Node::Kind::Float;
    n.f = v;
    n.text = literal;
    return put(std::move(n), number_end());
  }
  bool string(string_t& v) override {
    Node n;
    n.kind = Node::Kind::String;
    n.text = std::move(v);
    return put(std::move(n), read_so_far());
  }
  bool binary(binary_t&) override { return false; }
  bool start_object(std::size_t) override {
    Node n;
    n.kind = Node::Kind::Object;
    return open(std::move(n));
  }
  bool key(string_t& k) override {
    // One pending key is enough despite nesting: `open` places a container, and so uses up its
    // key, before the first key inside it is read.
    pending_key_ = std::move(k);
    return true;
  }
  bool end_object() override { return close(); }
  bool start_array(std::size_t) override {
    Node n;
    n.kind = Node::Kind::Array;
    return open(std::move(n));
  }
  bool end_array() override { return close(); }
  bool parse_error(std::size_t position, const std::string& last_token,
                   const nlohmann::detail::exception& ex) override {
    error = library_error(position, last_token, ex);
    return false;
  }

 private:
  std::string_view text_;
  const char* reached_;
  LineCounter lines_;
  std::vector<Node*> stack_;
  std::string pending_key_;

  size_t read_so_far() const { return static_cast<size_t>(reached_ - text_.data()); }

  // The library reads one byte past a number to see where it ends.
  size_t number_end() const {
    // For "12," the mark is 3 and the last byte read is a comma, so the number ends at 2. For "12"
    // at the end of the text there is no further byte to read, the last one is a digit, and the
    // mark stands.
    size_t end = read_so_far();
    if (end == 0) return end;
    const char last = text_[end - 1];
    const bool in_number = (last >= '0' && last <= '9') || last == '.' || last == 'e' || last == 'E' ||
                           last == '+' || last == '-';
    return in_number ? end : end - 1;
  }

  void stamp(Node& n, size_t end) {
    auto [line, column] = lines_.at(end);
    n.line = line;
    n.column = column;
  }

  // The returned address stays good while the node is on the stack: its parent's vector grows
  // again only after the node has been closed and popped. Adding a sibling earlier could
  // reallocate the vector and leave the stack dangling.
  Node* place(Node&& n) {
    if (stack_.empty()) {
      root = std::move(n);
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
  bool put(Node&& n, size_t end) {
    stamp(n, end);
    place(std::move(n));
    return true;
  }
  bool open(Node&& n) {
    // With 64 containers open, the 65th is refused before it is placed.
    if (stack_.size() >= kMaxDepth) {
      error = "recursion limit exceeded" + at_text(lines_.at(read_so_far()));
      return false;
    }
    stack_.push_back(place(std::move(n)));
    return true;
  }
  bool close() {
    // A container gets its position here, at its closing bracket; until then its line is 0.
    stamp(*stack_.back(), read_so_far());
    stack_.pop_back();
    return true;
  }

  // The library's message without its bracketed id and without the "last read" excerpt,
  // which would copy the text (a credential, say) into the message.
  std::string library_error(size_t position, const std::string& last_token, const nlohmann::detail::exception& ex) {
    // A literal such as 1e999 is well formed but does not fit a double, and comes with another id.
    // The library's message for it quotes the literal, so it is replaced as a whole.
    if (ex.id != 101) return "number out of range" + at_text(lines_.at(position));
    std::string msg = ex.what();
    if (!msg.empty() && msg.front() == '[') {
      auto close = msg.find("] ");
      if (close != std::string::npos) msg.erase(0, close + 2);
    }
    // Removing the exact excerpt first keeps what the library may add behind it, such as the token
    // it expected.
    const std::string excerpt = "; last read: '" + last_token + "'";
    if (auto p = msg.find(excerpt); p != std::string::npos) msg.erase(p, excerpt.size());
    // Should the library ever word it differently, nothing after the marker is kept.
    if (auto p = msg.find("; last read"); p != std::string::npos) msg.erase(p);
    return msg;
  }
};

}  // namespace

Result<Node> parse(std::string_view text) {
  if (text.size() >= 3 && static_cast<unsigned char>(text[0]) == 0xEF &&
      static_cast<unsigned char>(text[1]) == 0xBB && static_cast<unsigned char>(text[2]) == 0xBF) {
    // The library would skip a byte-order mark silently; the file format does not allow one.
    return Error{"expected value at line 1 column 1"};
  }
  TreeBuilder b(text);
  Cursor first(text.data(), b.reached());
  Cursor last(text.data() + text.size(), b.reached());
  // The last two arguments make text after the value an error and keep comments from being
  // accepted.
  bool ok = nlohmann::json::sax_parse(first, last, &b, nlohmann::json::input_format_t::json, true, false);
  if (!ok) return Error{b.error.empty() ? "parse error" : b.error};
  return std::move(b.root);
}

std::string describe(const Node& n) {
  switch (n.kind) {
    case Node::Kind::Null: return "null";
    case Node::Kind::Bool: return "boolean";
    case Node::Kind::Unsigned:
    case Node::Kind::Negative: return "integer";
    case Node::Kind::Float: return "floating point";
    case Node::Kind::String: return "string";
    case Node::Kind::Array: return "sequence";
    case Node::Kind::Object: return "map";
  }
  return "value";
}

std::string position_text(const Node& n) {
  if (n.line == 0) return {};
  return at_text({n.line, n.column});
}

}  // namespace settings::json
