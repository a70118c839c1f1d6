#pragma once
// Page-side file access: pages write the pictures they save and read the files the user
// picks. Bytes travel as base64 text, or, for pictures, as the raw body of a call on the
// call scheme. The work runs on the blocking pool. Every path passes the page file scope
// (file_scope.h) first; a path outside it is refused.
#include "bridge/call.h"
#include "common/result.h"

namespace shell {

// {path} → whether anything exists there.
void file_exists(const bridge::Json& args, bridge::ReplyFn reply);
// {path} → the file's bytes as base64.
void read_file(const bridge::Json& args, bridge::ReplyFn reply);
// {path} → the file's text (UTF-8).
void read_text_file(const bridge::Json& args, bridge::ReplyFn reply);
// {path, base64} → null. The file is replaced as a whole: readers never see half of it and
// a failed write leaves the old file in place.
void write_file(const bridge::Json& args, bridge::ReplyFn reply);
// {path, base64} → the path written. Never replaces a file: when the name is taken, a
// counter goes before the extension ("a.png", "a_1.png", "a_2.png", ...).
void write_new_file(const bridge::Json& args, bridge::ReplyFn reply);
// {path, text} → null, replaced as above.
void write_text_file(const bridge::Json& args, bridge::ReplyFn reply);

// The header of a raw-body write that names the file, percent-encoded (UTF-8).
inline constexpr const char* kPathHeader = "x-path";

// write_file and write_new_file with the bytes as the call's raw body and the path in the
// header above: no base64 text to build, parse or decode.
void write_file_raw(bridge::Call call, bridge::ReplyFn reply);
void write_new_file_raw(bridge::Call call, bridge::ReplyFn reply);
// The refusal the two would give for the path in the call's header, or kOk; for a body
// sent in pieces, before any piece is held.
Status check_write_file_raw(const bridge::Call& call);
Status check_write_new_file_raw(const bridge::Call& call);

}  // namespace shell
