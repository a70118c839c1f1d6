#pragma once
// The services' addresses: the build's hosts with the fixed paths. A test build also takes
// a base address and a certificate authority from the environment, so that its tests can
// talk to a local HTTPS server.
#include <string>

namespace online_translate::endpoints {

std::string baidu_picture_url();
std::string youdao_ocr_url();

// The certificate authority file to trust instead of the system's; empty outside tests.
std::string test_ca_file();

}  // namespace online_translate::endpoints
