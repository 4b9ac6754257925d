// Fixtures for the content suites: bundles written byte by byte (so tests can build the hostile ones our
// writer refuses to make), and a content host on 127.0.0.1 that serves files from memory, can pace them, and
// counts what it was asked for.
#pragma once

#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/content/ContentBundle.h"
#include "platform/content/Sha256.h"
#include "services/httpd/HttpServer.h"

namespace sky::testing {

struct RawAsset {
  std::string name;
  std::string bytes;
  // Overrides for building broken indexes.
  bool corruptDigest = false;
  int64_t offsetShift = 0;
  int64_t sizeShift = 0;
};

template <class T>
void PutLE(std::string& out, T value) {
  for (size_t i = 0; i < sizeof(T); ++i) out.push_back(static_cast<char>((static_cast<uint64_t>(value) >> (8 * i)) & 0xff));
}

// Lays out assets exactly in the given order, with no checks at all.
inline std::string RawBundle(const std::vector<RawAsset>& assets, uint32_t version = 1) {
  std::string index;
  std::string data;
  for (const RawAsset& a : assets) {
    PutLE(index, static_cast<uint16_t>(a.name.size()));
    index += a.name;
    PutLE(index, static_cast<uint64_t>(static_cast<int64_t>(data.size()) + a.offsetShift));
    PutLE(index, static_cast<uint64_t>(static_cast<int64_t>(a.bytes.size()) + a.sizeShift));
    Sha256Digest digest = Sha256::Of(a.bytes);
    if (a.corruptDigest) digest[0] ^= 1;
    index.append(reinterpret_cast<const char*>(digest.data()), digest.size());
    data += a.bytes;
  }
  std::string out(bundleformat::kMagic, 8);
  PutLE(out, version);
  PutLE(out, static_cast<uint32_t>(assets.size()));
  PutLE(out, static_cast<uint64_t>(index.size()));
  Sha256Digest indexDigest = Sha256::Of(index);
  out.append(reinterpret_cast<const char*>(indexDigest.data()), indexDigest.size());
  PutLE(out, static_cast<uint64_t>(data.size()));
  return out + index + data;
}

class ContentHost {
 public:
  ContentHost() {
    server_.Route("GET", "/content/*", [this](const httpd::Request& request) {
      std::lock_guard<std::mutex> lock(mutex_);
      auto it = files_.find(request.path.substr(9));
      if (it == files_.end()) return httpd::Response::Text(404, "missing");
      httpd::Response r = httpd::Response::Text(200, it->second, "application/octet-stream");
      r.paceBytes = paceBytes_;
      r.pacePause = std::chrono::milliseconds(paceBytes_ > 0 ? 3 : 0);
      return r;
    });
    server_.Start();
  }
  ~ContentHost() { server_.Stop(); }  // before the files its threads read go away
  void Put(const std::string& name, std::string bytes) {
    std::lock_guard<std::mutex> lock(mutex_);
    files_[name] = std::move(bytes);
  }
  // Bodies go out in pieces of this size with a short pause between them.
  void Pace(size_t bytes) {
    std::lock_guard<std::mutex> lock(mutex_);
    paceBytes_ = bytes;
  }
  std::string Url(const std::string& name) const { return server_.BaseUrl() + "/content/" + name; }
  int Requests(const std::string& name) const { return server_.RequestCount("/content/" + name); }
  std::vector<std::string> RequestedNames() const {
    std::vector<std::string> names;
    for (const auto& r : server_.RequestLog()) names.push_back(r.path.substr(9));
    return names;
  }
  httpd::Server& server() { return server_; }

 private:
  httpd::Server server_;
  std::mutex mutex_;
  std::map<std::string, std::string> files_;
  size_t paceBytes_ = 0;
};

}  // namespace sky::testing
