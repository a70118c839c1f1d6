#pragma once
// Delivers a page's call to its command: decodes the arguments, runs sync commands at once
// on the calling (main) thread and async ones on the worker pool, and hands the answer to
// the call's reply function exactly once.
#include <string>
#include <string_view>

#include "bridge/call.h"

namespace bridge {

// Answers false, without replying, when no command bears the call's name; the caller
// then answers the page with `not_found_text`.
bool dispatch(Call call, ReplyFn reply);

std::string not_found_text(std::string_view name);

// The JSON text of a success value. A value JSON cannot carry (text that is not UTF-8)
// answers the error text that the page receives instead.
Result<std::string> encode_result(const Json& value);

// An error text as the page receives it. Error texts carry what others said (a service's
// answer, a file name), and WebKit turns an error message that is not UTF-8 into no error
// at all: bytes that are not are replaced.
std::string encode_error(std::string_view text);

}  // namespace bridge
