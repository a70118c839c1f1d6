/*
 * Sets up a throwaway folder, has openssl make the certificates in it, then starts a Python child
 * and waits for the file that announces its port. From then on the two processes meet over HTTPS
 * and through files in that folder: plan() replaces the list of answers, requests() reads the
 * journal back and clear() removes both. configure() passes the address and the authority to the
 * code under test through the environment, so it has to run before that code reads those
 * variables.
 */
#pragma once
// The local HTTPS stand-in of the telemetry endpoints (tests/telemetry/ingest_server.py) for
// native tests: its own certificate authority, a journal of what it received, a plan of the
// statuses it answers.
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/file_text.h"

extern char** environ;

class IngestServer {
 public:
  // Empty base() when it could not start; the test then fails on its first request.
  IngestServer() {
    char tmpl[] = "/tmp/vantrix-ingest-XXXXXX";
    // mkdtemp writes the chosen name over the X's, so the template has to be a writable array.
    dir_ = mkdtemp(tmpl);
    const std::string d = dir_.string();
    // The && chain stops at the first failing step. The subjectAltName entry is needed because TLS
    // clients match an IP address against it.
    const std::string make =
        "cd '" + d +
        "' && openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2 -subj /CN=test-ca "
        "-keyout ca.key -out ca.pem"
        " && openssl req -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -subj /CN=127.0.0.1 -keyout srv.key "
        "-out srv.csr"
        " && printf 'subjectAltName=IP:127.0.0.1,DNS:localhost\\n' > ext.cnf"
        " && openssl x509 -req -in srv.csr -CA ca.pem -CAkey ca.key -CAcreateserial -days 2 -extfile ext.cnf -out "
        "srv.pem >/dev/null 2>&1";
    // Leaves pid_ at 0 and base_ empty, so the destructor only has the folder to remove.
    if (std::system(make.c_str()) != 0) return;
    const std::string script = std::string(std::getenv("VANTRIX_TEST_SRC")) + "/tests/telemetry/ingest_server.py";
    const std::string cert = d + "/srv.pem", key = d + "/srv.key", port = d + "/port";
    const std::string journal = journal_path().string(), plan = plan_path().string();
    const char* argv[] = {"python3", script.c_str(), cert.c_str(), key.c_str(), port.c_str(), journal.c_str(),
                          plan.c_str(), nullptr};
    // posix_spawnp returns the error number itself, and zero means the child was started.
    if (posix_spawnp(&pid_, "python3", nullptr, nullptr, const_cast<char**>(argv), environ) != 0) return;
    // The port file is the sign of readiness, looked for every 20 ms for at most 30 seconds.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!std::filesystem::exists(port) && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (std::filesystem::exists(port)) base_ = "https://127.0.0.1:" + file_text(port);
  }
  ~IngestServer() {
    // A pid of 0 would make kill() signal this whole process group. Waiting reaps the child and
    // ensures it has ended before its folder goes.
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }

  const std::string& base() const { return base_; }
  std::filesystem::path ca_file() const { return dir_ / "ca.pem"; }
  std::filesystem::path journal_path() const { return dir_ / "journal"; }
  std::filesystem::path plan_path() const { return dir_ / "plan"; }

  // Points the program's telemetry at this server with the given credentials.
  void configure(const std::string& token, const std::string& key) const {
    setenv("VANTRIX_TEST_INGEST_URL", base_.c_str(), 1);
    setenv("VANTRIX_TEST_ANALYTICS_URL", (base_ + "/analytics").c_str(), 1);
    setenv("VANTRIX_TEST_ANALYTICS_KEY", "app-key-0123456", 1);
    setenv("VANTRIX_TEST_INGEST_TOKEN", token.c_str(), 1);
    setenv("VANTRIX_TEST_INGEST_SIGNING_KEY", key.c_str(), 1);
    setenv("VANTRIX_TEST_TELEMETRY_CA", ca_file().c_str(), 1);
  }

  // The next statuses, one per request ("503", "429 7"; "200 until=PATH" answers once PATH
  // exists).
  void plan(const std::vector<std::string>& answers) const {
    std::ofstream out(plan_path(), std::ios::trunc);
    for (const auto& a : answers) out << a << "\n";
  }

  // Expects one JSON value per line. A journal that does not exist yet gives an empty list, while
  // a malformed line throws.
  std::vector<nlohmann::json> requests() const {
    std::vector<nlohmann::json> out;
    std::ifstream in(journal_path());
    for (std::string line; std::getline(in, line);) {
      if (!line.empty()) out.push_back(nlohmann::json::parse(line));
    }
    return out;
  }
  void clear() const {
    // With an error code, removing a file that was never written does not throw.
    std::error_code ec;
    std::filesystem::remove(journal_path(), ec);
    std::filesystem::remove(plan_path(), ec);
  }

 private:
  std::filesystem::path dir_;
  pid_t pid_ = 0;
  std::string base_;
};
