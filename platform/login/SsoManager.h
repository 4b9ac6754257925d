// The desktop login plug-in, with the calls the game's login expects of a phone's login plug-in (the method
// names are that plug-in's, odd spellings included). Behind them is a native OpenID Connect client: the
// system browser opened through the app's URL opener, a loopback redirect, PKCE S256, state and nonce, the
// identity token checked against the provider's keys, userinfo, refresh and end of session.
//
// Network work runs on one worker thread, in the order asked; its answers come back as messages to a named
// scene object and method with one text argument, and with its log lines they are handed to the game only by
// DeliverMessages on the main thread. Tokens stay in the plug-in and its owner-only store: none is logged.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/Log.h"
#include "platform/login/OidcClient.h"
#include "platform/login/TokenStore.h"

namespace sky::login {

// What the plug-in needs of the app it runs in ("the current activity" on a phone).
struct LoginActivity {
  // Opens an address in the system browser; false when it cannot.
  std::function<bool(const std::string& url)> openUrl;
  // Where the login state is kept between runs (a "login" folder below it).
  std::filesystem::path dataDirectory;
  // Delivers a callback to the scene object `object`, method `method`, with one text argument.
  std::function<void(const std::string& object, const std::string& method, const std::string& argument)> sendMessage;
  // How long an interactive login waits for the browser to come back.
  std::chrono::milliseconds browserTimeout{std::chrono::minutes(5)};
  // The clock tokens are checked against (seconds since the epoch); tests move it.
  std::function<int64_t()> now;
};

class SsoManager {
 public:
  // The one live manager, created on first use; later calls return it.
  static std::shared_ptr<SsoManager> getInstance(LoginActivity* activity);

  SsoManager();
  ~SsoManager();
  SsoManager(const SsoManager&) = delete;
  SsoManager& operator=(const SsoManager&) = delete;

  void setConfigValues(const std::string& configurationJson);
  void init(LoginActivity* activity);
  bool isValid() const;
  bool hasConfigurationChanged() const;
  void discardOldState();
  void initializeAppAuth();
  void login(const std::string& object, const std::string& successMethod, const std::string& failureMethod);
  // Answers with the gaming platform's token (refreshed first when it is about to expire), or empty text.
  void getToken(const std::string& object, const std::string& method);
  void getUserPrile(const std::string& object, const std::string& successMethod, const std::string& failureMethod);
  void refreshAccessToken();
  void endSession();

  // Main thread, once a frame: hands over the answers and log lines the worker has queued, in order.
  void DeliverMessages();
  // Waits (bounded) until the worker has nothing left to do and every message is delivered; for tests and
  // shutdown. False on time-out.
  bool WaitIdle(std::chrono::milliseconds timeout);
  // True while a job is queued or running.
  bool busy() const;

  static constexpr const char* kRedirectPath = "/oauth2redirect";

 private:
  struct Message {
    bool isLog = false;
    LogLevel level = LogLevel::Info;
    std::string object, method, argument;
  };
  using Job = std::function<void()>;

  void Post(Job job);
  void WorkerLoop();
  void Send(const std::string& object, const std::string& method, const std::string& argument);
  void LogLine(LogLevel level, std::string text);
  int64_t Now() const;
  // Worker side.
  bool EnsurePrepared(std::string& error);
  void RunLogin(const std::string& object, const std::string& success, const std::string& failure);
  // A fresh token for `resource` ("" = userinfo): stored one while it has a minute left, else refreshed.
  std::optional<std::string> FreshToken(bool forApi, bool force);
  bool SaveState();
  void ForgetState(const char* why);

  mutable std::mutex mutex_;  // guards config, state, queue and inbox
  std::condition_variable wake_;
  std::condition_variable idle_;
  std::deque<Job> jobs_;
  bool running_ = false;
  std::vector<Message> inbox_;
  std::vector<Message> delivering_;
  std::atomic<bool> stop_{false};
  std::atomic<bool> cancelWaits_{false};
  std::thread worker_;

  LoginActivity activity_;
  bool haveActivity_ = false;
  std::string configText_;
  OidcConfig config_;
  bool configOk_ = false;
  std::string configProblem_;
  std::string fingerprint_;
  std::unique_ptr<OidcClient> client_;  // worker only
  std::unique_ptr<TokenStore> store_;
  StoredLogin state_;
  bool stateLoaded_ = false;
};

}  // namespace sky::login
