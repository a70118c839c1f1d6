/*
 * Encodes a model from the inside out: each helper returns the bytes of one message, and its
 * caller embeds them as a length-prefixed field of the next. model_bytes() joins nodes,
 * initializers, inputs and outputs into the graph and wraps that in the model, which write()
 * stores. Nodes are linked by value names alone, and nothing here checks that a name used as an
 * input is defined.
 */
#pragma once
// Small ONNX models written byte for byte by the tests themselves: enough of the protobuf
// wire format for a graph of a few nodes with typed inputs and outputs.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace onnx_model {

enum ElemType : int { kFloat = 1, kUint8 = 2, kInt64 = 7 };

namespace wire {
// Seven bits per byte, lowest first, with the high bit set while more follow: 300 becomes AC 02.
inline void varint(std::string& out, uint64_t v) {
  while (v >= 0x80) { out.push_back(static_cast<char>(v | 0x80)); v >>= 7; }
  out.push_back(static_cast<char>(v));
}
// The field number sits above the three bits of the wire type: field 1 of type 2 is 0A, field 20
// of type 0 is A0 01.
inline void tag(std::string& out, int field, int type) { varint(out, (uint64_t(field) << 3) | uint64_t(type)); }
// A negative value is widened to 64 unsigned bits and so takes ten bytes.
inline void int_field(std::string& out, int field, int64_t v) { tag(out, field, 0); varint(out, uint64_t(v)); }
inline void bytes_field(std::string& out, int field, const std::string& v) {
  tag(out, field, 2);
  varint(out, v.size());
  out += v;
}
}  // namespace wire

// A dimension: a fixed size, or (negative) a named free one.
struct Dim { int64_t value; };
inline constexpr Dim kFree{-1};

struct ValueInfo {
  std::string name;
  ElemType type;
  std::vector<Dim> dims;
};

struct Attribute {
  std::string name;
  std::string encoded;  // the AttributeProto's bytes
};

inline Attribute int_attribute(const std::string& name, int64_t v) {
  std::string a;
  wire::bytes_field(a, 1, name);
  wire::int_field(a, 3, v);
  // Tells the reader which value field holds the attribute, so it has to agree with the field
  // written above.
  wire::int_field(a, 20, 2);  // INT
  return {name, a};
}

// A tensor with raw little-endian data.
inline std::string tensor(const std::string& name, ElemType type, const std::vector<int64_t>& dims, const std::string& raw) {
  // One entry per dimension. Their product times the element size has to equal the length of
  // `raw`, which is not checked here.
  std::string t;
  for (int64_t d : dims) wire::int_field(t, 1, d);
  wire::int_field(t, 2, type);
  if (!name.empty()) wire::bytes_field(t, 8, name);
  wire::bytes_field(t, 9, raw);
  return t;
}

inline Attribute tensor_attribute(const std::string& name, const std::string& tensor_bytes) {
  std::string a;
  wire::bytes_field(a, 1, name);
  wire::bytes_field(a, 5, tensor_bytes);
  wire::int_field(a, 20, 4);  // TENSOR
  return {name, a};
}

struct Node {
  std::string op;
  std::vector<std::string> inputs;
  std::vector<std::string> outputs;
  std::vector<Attribute> attributes;
};

struct Graph {
  std::vector<Node> nodes;
  std::vector<std::string> initializers;  // tensor() bytes, each named
  std::vector<ValueInfo> inputs;
  std::vector<ValueInfo> outputs;
};

// Free dimensions are named by a count that restarts for each value: {kFree, 3, kFree} gives d0,
// 3, d1. The first free one of two different values is therefore d0 in both.
inline std::string value_info(const ValueInfo& v) {
  std::string shape;
  int free = 0;
  for (Dim d : v.dims) {
    std::string dim;
    if (d.value >= 0) wire::int_field(dim, 1, d.value);
    else wire::bytes_field(dim, 2, std::string(1, 'd').append(std::to_string(free++)));
    wire::bytes_field(shape, 1, dim);
  }
  std::string tensor_type;
  wire::int_field(tensor_type, 1, v.type);
  wire::bytes_field(tensor_type, 2, shape);
  std::string type;
  wire::bytes_field(type, 1, tensor_type);
  std::string out;
  wire::bytes_field(out, 1, v.name);
  wire::bytes_field(out, 2, type);
  return out;
}

inline std::string model_bytes(const Graph& g) {
  std::string graph;
  int n = 0;
  for (const Node& node : g.nodes) {
    std::string nb;
    for (const auto& i : node.inputs) wire::bytes_field(nb, 1, i);
    for (const auto& o : node.outputs) wire::bytes_field(nb, 2, o);
    // The count runs over the whole graph, so node names n0, n1 and so on stay unique.
    wire::bytes_field(nb, 3, std::string(1, 'n').append(std::to_string(n++)));
    wire::bytes_field(nb, 4, node.op);
    for (const auto& a : node.attributes) wire::bytes_field(nb, 5, a.encoded);
    wire::bytes_field(graph, 1, nb);
  }
  wire::bytes_field(graph, 2, "crafted");
  for (const auto& t : g.initializers) wire::bytes_field(graph, 5, t);
  for (const auto& v : g.inputs) wire::bytes_field(graph, 11, value_info(v));
  for (const auto& v : g.outputs) wire::bytes_field(graph, 12, value_info(v));
  std::string opset;
  wire::bytes_field(opset, 1, "");
  wire::int_field(opset, 2, 13);
  std::string model;
  wire::int_field(model, 1, 7);  // IR version
  wire::bytes_field(model, 7, graph);
  wire::bytes_field(model, 8, opset);
  return model;
}

inline void write(const std::filesystem::path& path, const Graph& g) {
  // An ofstream does not create missing folders.
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << model_bytes(g);
}

// Copies the host's byte order, which is what tensor() expects on a little-endian machine; {2}
// gives 02 and seven zero bytes.
inline std::string int64s(const std::vector<int64_t>& v) {
  return std::string(reinterpret_cast<const char*>(v.data()), v.size() * sizeof(int64_t));
}

// An output of the given shape and element type filled with one value, whatever the input.
inline Graph constant_graph(std::vector<ValueInfo> inputs, ElemType type, const std::vector<int64_t>& shape, double value) {
  // The bytes of a single element: four for kFloat, one for any other type, so `type` has to be
  // kFloat or kUint8.
  std::string one;
  if (type == kFloat) { float f = float(value); one.assign(reinterpret_cast<char*>(&f), 4); }
  else one.push_back(static_cast<char>(uint8_t(value)));
  Graph g;
  // The shape is itself a one-dimensional tensor: {1, 3} is stored with dims {2} and 16 bytes of
  // data.
  g.initializers.push_back(tensor("shape", kInt64, {int64_t(shape.size())}, int64s(shape)));
  // The node reads only the "shape" initializer, so the declared inputs feed nothing. The fill
  // value goes in as an unnamed one-element tensor, whose type sets the output's.
  g.nodes.push_back({"ConstantOfShape", {"shape"}, {"out"}, {tensor_attribute("value", tensor("", type, {1}, one))}});
  g.inputs = std::move(inputs);
  std::vector<Dim> dims;
  for (int64_t d : shape) dims.push_back({d});
  g.outputs.push_back({"out", type, dims});
  return g;
}

}  // namespace onnx_model
