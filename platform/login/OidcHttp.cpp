/*
 * Performs one blocking HTTP request per call with a fresh curl handle. Get and PostForm both end
 * in Perform, which collects the body through Collect and returns either a status with a body or
 * an error text. No connection or cookie is carried from one call to the next.
 */
#include "platform/login/OidcHttp.h"

#include <curl/curl.h>

#include "platform/login/Pkce.h"

namespace sky::login {

namespace {

constexpr size_t kMaxBody = 1024 * 1024;

struct Sink {
  std::string body;
  bool overflow = false;
};

// The size is tested before appending, so the body never grows past 1048576 bytes. Returning 0 for
// a non-empty block makes curl abort the transfer, and the flag lets Perform tell this apart from
// a network error.
size_t Collect(char* data, size_t size, size_t count, void* user) {
  Sink* sink = static_cast<Sink*>(user);
  const size_t n = size * count;
  if (sink->body.size() + n > kMaxBody) {
    sink->overflow = true;
    return 0;
  }
  sink->body.append(data, n);
  return n;
}

}  // namespace

HttpAnswer OidcHttp::Get(const std::string& url, const std::string& bearer) const {
  return Perform(url, nullptr, bearer);
}

HttpAnswer OidcHttp::PostForm(const std::string& url, const FormFields& fields) const {
  std::string form;
  for (const auto& [name, value] : fields) {
    if (!form.empty()) form += '&';
    form += UrlEncode(name) + "=" + UrlEncode(value);
  }
  // The pointer is non-null even for an empty field list, which is what makes Perform send a POST.
  return Perform(url, &form, std::string());
}

HttpAnswer OidcHttp::Perform(const std::string& url, const std::string* form, const std::string& bearer) const {
  HttpAnswer answer;
  CURL* curl = curl_easy_init();
  if (!curl) {
    answer.error = "no HTTP client";
    return answer;
  }
  Sink sink;
  char errorText[CURL_ERROR_SIZE] = {};
  curl_slist* headers = curl_slist_append(nullptr, "Accept: application/json");
  if (!bearer.empty()) headers = curl_slist_append(headers, ("Authorization: Bearer " + bearer).c_str());
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &Collect);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &sink);
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorText);
  // Keeps curl from using signals for its time-outs, which would not suit a worker thread.
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, 10L);
  curl_easy_setopt(curl, CURLOPT_TIMEOUT, timeoutSeconds_);
  // The identity server's answers are never redirects; following one could leak the form to another host.
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl, CURLOPT_USERAGENT, "Skyvane-Login/0.1");
  if (form) {
    curl_easy_setopt(curl, CURLOPT_POST, 1L);
    // curl does not copy this text, so the form must stay alive until the transfer is over.
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, form->c_str());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, long(form->size()));
  }
  const CURLcode rc = curl_easy_perform(curl);
  if (rc == CURLE_OK) {
    // Any HTTP status counts as connected, 404 and 500 included; callers must look at `status`
    // themselves.
    answer.connected = true;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &answer.status);
    answer.body = std::move(sink.body);
  } else {
    answer.error = sink.overflow ? "the answer is too large" : (errorText[0] ? errorText : curl_easy_strerror(rc));
  }
  // The header list must outlive the transfer, so it is freed only here.
  curl_slist_free_all(headers);
  curl_easy_cleanup(curl);
  return answer;
}

}  // namespace sky::login
