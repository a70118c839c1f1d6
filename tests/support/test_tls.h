#pragma once
// The certificates of the tests' local HTTPS stand-ins: an authority made for the run
// ("ca.pem", which the code under test is told to trust) and the server's certificate for
// 127.0.0.1 and localhost ("srv.pem", "srv.key"), made with openssl in `dir`.
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/child_process.h"

// Fatal test failures inside; callers check HasFatalFailure() when it matters.
inline void make_test_tls(const std::filesystem::path& dir) {
  auto openssl = [&](std::vector<std::string> args) {
    auto r = platform::run_child({"/usr/bin/openssl", std::move(args), dir, std::chrono::seconds(60)});
    ASSERT_TRUE(r) << r.error();
    ASSERT_EQ(r->exit_code, 0) << r->err;
  };
  const std::vector<std::string> ec = {"-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"};
  auto with = [&](std::vector<std::string> head, const std::vector<std::string>& tail) {
    head.insert(head.end(), ec.begin(), ec.end());
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
  };
  openssl(with({"req", "-x509"}, {"-days", "2", "-subj", "/CN=test-ca", "-keyout", "ca.key", "-out", "ca.pem"}));
  openssl(with({"req"}, {"-subj", "/CN=127.0.0.1", "-keyout", "srv.key", "-out", "srv.csr"}));
  std::ofstream(dir / "ext.cnf") << "subjectAltName=IP:127.0.0.1,DNS:localhost\n";
  openssl({"x509", "-req", "-in", "srv.csr", "-CA", "ca.pem", "-CAkey", "ca.key", "-CAcreateserial", "-days", "2",
           "-extfile", "ext.cnf", "-out", "srv.pem"});
}
