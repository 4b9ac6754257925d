// One call to a server from a test: sent through the game's HTTP client, pumped until done (bounded).
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>

#include "platform/http/HttpClient.h"

namespace sky::test {

struct CallResult {
  long status = 0;
  std::string body;
  nlohmann::json json;  // discarded when the body is not JSON
};

// A null body sends none at all. The callback only sets a flag, and the loop pumps the client
// until it is set or ten seconds have passed.
inline CallResult Call(HttpClient& client, const std::string& method, const std::string& url,
                       const HttpHeaders& headers = {}, const std::string* body = nullptr) {
  auto request = HttpRequest::Create(url, method);
  for (const auto& [name, value] : headers) request->SetRequestHeader(name, value);
  if (body) request->SetBody(*body);
  bool done = false;
  client.Send(request, [&](HttpRequest&) { done = true; });
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!done && std::chrono::steady_clock::now() < until) {
    client.Pump();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  // The helper returns a value, so it cannot use a fatal ASSERT; the caller still gets a result to
  // check.
  EXPECT_TRUE(done) << method << " " << url << " did not finish";
  CallResult r;
  r.status = request->responseCode();
  r.body = request->text();
  // The false turns parse exceptions off, so an HTML or empty answer gives a discarded value, for
  // which is_object() is false.
  r.json = nlohmann::json::parse(r.body, nullptr, false);
  return r;
}

// The headers are taken by value, so adding the content type leaves the caller's list as it was.
inline CallResult PostJson(HttpClient& client, const std::string& url, HttpHeaders headers, const std::string& body) {
  headers.insert(headers.begin(), {"Content-Type", "application/json"});
  return Call(client, "POST", url, headers, &body);
}

}  // namespace sky::test
