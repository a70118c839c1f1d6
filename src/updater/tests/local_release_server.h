#pragma once
// A local HTTPS server (release_server.py) with a certificate from an authority made for the
// test run; the updater trusts that authority through the test build's own variable.
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "platform/child_process.h"
#include "support/file_text.h"

extern char** environ;

class LocalReleaseServer {
 public:
  // Fatal test failures inside; check `started()` after.
  void start() {
    using namespace std::chrono_literals;
    char tmpl[] = "/tmp/vantrix-updsrv-XXXXXX";
    dir_ = mkdtemp(tmpl);
    const std::vector<std::string> ec = {"-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"};
    auto with = [&](std::vector<std::string> head, std::vector<std::string> tail) {
      head.insert(head.end(), ec.begin(), ec.end());
      head.insert(head.end(), tail.begin(), tail.end());
      return head;
    };
    openssl(with({"req", "-x509"}, {"-days", "2", "-subj", "/CN=test-ca", "-keyout", "ca.key", "-out", "ca.pem"}));
    openssl(with({"req"}, {"-subj", "/CN=127.0.0.1", "-keyout", "srv.key", "-out", "srv.csr"}));
    std::ofstream(dir_ / "ext.cnf") << "subjectAltName=IP:127.0.0.1\n";
    openssl({"x509", "-req", "-in", "srv.csr", "-CA", "ca.pem", "-CAkey", "ca.key", "-CAcreateserial", "-days", "2",
             "-extfile", "ext.cnf", "-out", "srv.pem"});
    std::filesystem::create_directories(dir_ / "root");
    const std::string script = std::string(getenv("VANTRIX_TEST_SRC")) + "/src/updater/tests/release_server.py";
    const std::string cert = (dir_ / "srv.pem").string(), key = (dir_ / "srv.key").string();
    const std::string port = (dir_ / "port").string(), root = (dir_ / "root").string();
    const std::string journal = (dir_ / "journal").string();
    const char* argv[] = {"python3", script.c_str(), cert.c_str(), key.c_str(), port.c_str(), root.c_str(),
                          journal.c_str(), nullptr};
    ASSERT_EQ(posix_spawnp(&pid_, "python3", nullptr, nullptr, const_cast<char**>(argv), environ), 0);
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while (!std::filesystem::exists(port) && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(20ms);
    }
    ASSERT_TRUE(std::filesystem::exists(port)) << "the local server did not start";
    host_ = "127.0.0.1:" + file_text(port);
  }

  void stop() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
      pid_ = 0;
    }
    std::error_code ec;
    if (!dir_.empty()) std::filesystem::remove_all(dir_, ec);
  }

  // Empties what the server serves and its journal.
  void reset() {
    std::error_code ec;
    std::filesystem::remove_all(dir_ / "root", ec);
    std::filesystem::create_directories(dir_ / "root");
    std::filesystem::remove(dir_ / "journal", ec);
  }

  void serve(const std::string& url_path, const std::string& body) const {
    const auto p = dir_ / "root" / url_path.substr(1);
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << body;
  }
  // Sends that file's body in 4 KiB pieces `ms` apart.
  void slow(const std::string& url_path, int ms) const {
    std::ofstream(dir_ / "root" / (url_path.substr(1) + ".slow")) << ms;
  }

  std::string url(const std::string& url_path) const { return "https://" + host_ + url_path; }
  const std::string& host() const { return host_; }
  // Holds "root" (what is served: a file at its URL path, with the side files release_server.py
  // reads beside it) and "journal".
  const std::filesystem::path& dir() const { return dir_; }
  std::filesystem::path ca() const { return dir_ / "ca.pem"; }

  std::vector<nlohmann::json> journal() const {
    std::vector<nlohmann::json> out;
    std::istringstream in(file_text(dir_ / "journal"));
    for (std::string line; std::getline(in, line);) out.push_back(nlohmann::json::parse(line));
    return out;
  }

 private:
  void openssl(const std::vector<std::string>& args) {
    auto r = platform::run_child({"/usr/bin/openssl", args, dir_, std::chrono::seconds(60)});
    ASSERT_TRUE(r) << r.error();
    ASSERT_EQ(r->exit_code, 0) << r->err;
  }

  std::filesystem::path dir_;
  std::string host_;
  pid_t pid_ = 0;
};
