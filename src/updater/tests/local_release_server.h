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

#include "support/file_text.h"
#include "support/test_tls.h"

extern char** environ;

class LocalReleaseServer {
 public:
  // Fatal test failures inside; check `started()` after.
  void start() {
    using namespace std::chrono_literals;
    char tmpl[] = "/tmp/vantrix-updsrv-XXXXXX";
    dir_ = mkdtemp(tmpl);
    make_test_tls(dir_);
    if (::testing::Test::HasFatalFailure()) return;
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
  std::filesystem::path dir_;
  std::string host_;
  pid_t pid_ = 0;
};
