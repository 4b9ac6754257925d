// Blocking HTTP for the login plug-in's worker thread (libcurl's easy interface): JSON GETs and form POSTs
// with time-outs and a size limit. The main thread never waits on these.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace sky::login {

struct HttpAnswer {
  bool connected = false;  // false: no HTTP answer at all (refused, unreachable, timed out)
  long status = 0;
  std::string body;
  std::string error;  // curl's text when not connected
};

using FormFields = std::vector<std::pair<std::string, std::string>>;

class OidcHttp {
 public:
  explicit OidcHttp(long timeoutSeconds = 20) : timeoutSeconds_(timeoutSeconds) {}
  HttpAnswer Get(const std::string& url, const std::string& bearer = std::string()) const;
  HttpAnswer PostForm(const std::string& url, const FormFields& fields) const;

 private:
  HttpAnswer Perform(const std::string& url, const std::string* form, const std::string& bearer) const;
  long timeoutSeconds_;
};

}  // namespace sky::login
