#pragma once
// A one-thread HTTP/1.1 server on 127.0.0.1 for download tests: each path answers a fixed
// body, optionally without a declared length, optionally stopping mid-way without closing,
// optionally held until the test releases it.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class LocalHttpServer {
 public:
  struct Route {
    std::string body;
    int status = 200;
    bool declare_length = true;
    size_t stall_after = std::string::npos;  // bytes sent before the server goes silent
    bool held = false;                       // waits for release() before answering
    std::string extra_head = {};             // header lines, each ending in "\r\n"
  };

  LocalHttpServer() {
    fd_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    socklen_t len = sizeof addr;
    getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    listen(fd_, 8);
    thread_ = std::thread([this] { serve(); });
  }
  ~LocalHttpServer() {
    stopping_ = true;
    release();
    shutdown(fd_, SHUT_RDWR);
    close(fd_);
    thread_.join();
    for (auto& t : clients_) t.join();
  }

  void route(const std::string& path, Route r) {
    std::lock_guard lock(mu_);
    routes_[path] = std::move(r);
  }
  std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
  int requests() const { return requests_; }
  // The request line and headers of the last request.
  std::string last_request() {
    std::lock_guard lock(mu_);
    return last_request_;
  }
  // Wakes held and stalled answers; stalled ones then close.
  void release() {
    std::lock_guard lock(mu_);
    released_ = true;
    cv_.notify_all();
  }
  // Blocks until a request for a held route has arrived.
  void wait_for_request() {
    std::unique_lock lock(mu_);
    cv_.wait(lock, [this] { return requests_ > 0; });
  }

 private:
  void serve() {
    while (!stopping_) {
      int client = accept(fd_, nullptr, nullptr);
      if (client < 0) return;
      clients_.emplace_back([this, client] { answer(client); });
    }
  }
  void send_all(int client, const std::string& data) {
    size_t off = 0;
    while (off < data.size()) {
      ssize_t n = ::send(client, data.data() + off, data.size() - off, MSG_NOSIGNAL);
      if (n <= 0) return;
      off += size_t(n);
    }
  }
  void answer(int client) {
    std::string request;
    char buf[4096];
    while (request.find("\r\n\r\n") == std::string::npos) {
      ssize_t n = recv(client, buf, sizeof buf, 0);
      if (n <= 0) { close(client); return; }
      request.append(buf, size_t(n));
    }
    const size_t a = request.find(' ') + 1;
    const std::string path = request.substr(a, request.find(' ', a) - a);
    Route r;
    {
      std::unique_lock lock(mu_);
      ++requests_;
      last_request_ = request.substr(0, request.find("\r\n\r\n") + 2);
      cv_.notify_all();
      auto it = routes_.find(path);
      if (it == routes_.end()) r.status = 404; else r = it->second;
      if (r.held) cv_.wait(lock, [this] { return released_; });
    }
    std::string head = "HTTP/1.1 " + std::to_string(r.status) + (r.status == 200 ? " OK" : " Error") + "\r\n";
    if (r.declare_length) head += "Content-Length: " + std::to_string(r.body.size()) + "\r\n";
    head += r.extra_head;
    head += "Connection: close\r\n\r\n";
    send_all(client, head);
    send_all(client, r.body.substr(0, r.stall_after));
    if (r.stall_after != std::string::npos) {
      std::unique_lock lock(mu_);
      cv_.wait(lock, [this] { return released_; });
    }
    close(client);
  }

  int fd_ = -1;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  std::thread thread_;
  std::vector<std::thread> clients_;
  std::mutex mu_;
  std::condition_variable cv_;
  std::map<std::string, Route> routes_;
  int requests_ = 0;
  std::string last_request_;
  bool released_ = false;
};
