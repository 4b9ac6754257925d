/*
 * Runs the player's sign-in on one worker thread and hands the results to whichever thread calls
 * DeliverMessages. Calls such as login and getToken only queue a job with Post; WorkerLoop runs
 * the jobs one at a time in order, and Send and LogLine put their answers into inbox_. mutex_
 * guards the kept login and both queues, while client_ is touched only inside jobs. The worker
 * starts in init, so jobs posted earlier wait until then. RunLogin and FreshToken produce the kept
 * login, and SaveState writes it to the store.
 */
#include "platform/login/SsoManager.h"

#include <fmt/format.h>

#include <curl/curl.h>

#include "platform/login/LoopbackRedirect.h"

namespace sky::login {

namespace {

constexpr int64_t kRefreshMarginSeconds = 60;

// Holding the instance weakly lets the manager go away with its last user; a later getInstance
// then builds a new one.
std::weak_ptr<SsoManager>& LiveInstance() {
  static std::weak_ptr<SsoManager> live;
  return live;
}

std::mutex& InstanceMutex() {
  static std::mutex m;
  return m;
}

}  // namespace

std::shared_ptr<SsoManager> SsoManager::getInstance(LoginActivity* activity) {
  std::lock_guard<std::mutex> lock(InstanceMutex());
  std::shared_ptr<SsoManager> manager = LiveInstance().lock();
  if (!manager) {
    manager = std::make_shared<SsoManager>();
    LiveInstance() = manager;
  }
  if (activity && !manager->haveActivity_) manager->init(activity);
  return manager;
}

SsoManager::SsoManager() { curl_global_init(CURL_GLOBAL_DEFAULT); }

SsoManager::~SsoManager() {
  stop_ = true;
  // A sign-in waiting for the browser occupies the worker, so it is asked to give up before the
  // join.
  cancelWaits_ = true;
  wake_.notify_all();
  if (worker_.joinable()) worker_.join();
}

void SsoManager::setConfigValues(const std::string& configurationJson) {
  OidcConfig parsed;
  std::string error;
  const bool ok = ParseOidcConfig(configurationJson, parsed, error);
  std::string why;
  const bool usable = ok && ConfigUsable(parsed, why);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    configText_ = configurationJson;
    configOk_ = usable;
    configProblem_ = ok ? why : error;
    // Text that does not parse leaves the previous config_ and fingerprint_ in place; configOk_
    // alone marks the new settings as unusable.
    if (ok) {
      config_ = parsed;
      fingerprint_ = ConfigFingerprint(parsed);
    }
  }
  if (!usable) LogLine(LogLevel::Error, fmt::format("Login: the login configuration is not usable: {}", ok ? why : error));
  // A client made for the old configuration is dropped by the worker, in turn with its other jobs.
  Post([this] { client_.reset(); });
}

void SsoManager::init(LoginActivity* activity) {
  if (!activity) return;
  std::string error;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    activity_ = *activity;
    haveActivity_ = true;
    store_ = std::make_unique<TokenStore>(activity_.dataDirectory / "login" / "state.json");
    state_ = {};
    stateLoaded_ = store_->Load(state_, error);
    if (!worker_.joinable()) worker_ = std::thread([this] { WorkerLoop(); });
  }
  // Logged after the block because LogLine takes mutex_ itself, and the mutex is not recursive.
  if (!error.empty()) LogLine(LogLevel::Warning, fmt::format("Login: {}", error));
}

bool SsoManager::isValid() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return configOk_ && haveActivity_ && activity_.openUrl && !activity_.dataDirectory.empty();
}

bool SsoManager::hasConfigurationChanged() const {
  std::lock_guard<std::mutex> lock(mutex_);
  // With no kept login there is nothing to compare, so the answer is false.
  return !state_.empty() && state_.configFingerprint != fingerprint_;
}

void SsoManager::discardOldState() {
  std::lock_guard<std::mutex> lock(mutex_);
  state_ = {};
  if (store_) store_->Erase();
}

void SsoManager::initializeAppAuth() {
  // A new interactive login supersedes any browser still being waited for.
  cancelWaits_ = true;
  Post([this] {
    // Lowering the flag inside the job leaves it up for a sign-in that is already waiting, while
    // one posted after this job does not inherit the cancellation.
    cancelWaits_ = false;
    std::string error;
    if (!EnsurePrepared(error)) LogLine(LogLevel::Warning, fmt::format("Login: the identity provider is not ready: {}", error));
  });
}

void SsoManager::login(const std::string& object, const std::string& successMethod, const std::string& failureMethod) {
  Post([this, object, successMethod, failureMethod] { RunLogin(object, successMethod, failureMethod); });
}

void SsoManager::getToken(const std::string& object, const std::string& method) {
  // The object gets a message in either case; an empty argument means there is no token.
  Post([this, object, method] { Send(object, method, FreshToken(true, false).value_or(std::string())); });
}

void SsoManager::getUserPrile(const std::string& object, const std::string& successMethod,
                              const std::string& failureMethod) {
  Post([this, object, successMethod, failureMethod] {
    std::string error;
    std::string profile;
    std::optional<std::string> token = FreshToken(false, false);
    // Starting from Invalid sends both early exits, no token and an unprepared client, to the
    // failure method.
    OidcFailure failure = OidcFailure::Invalid;
    if (!token) {
      error = "no login to read a profile with";
    } else if (EnsurePrepared(error)) {
      failure = client_->UserInfo(*token, profile, error);
      // A token the provider no longer takes (revoked, or its clock ahead of ours): one more try with a new one.
      if (failure == OidcFailure::Refused && (token = FreshToken(false, true)))
        failure = client_->UserInfo(*token, profile, error);
    }
    if (failure == OidcFailure::None) {
      Send(object, successMethod, profile);
    } else {
      LogLine(LogLevel::Warning, fmt::format("Login: the profile could not be read: {}", error));
      Send(object, failureMethod, error);
    }
  });
}

void SsoManager::refreshAccessToken() {
  Post([this] {
    if (FreshToken(true, true)) LogLine(LogLevel::Info, "Login: the access token has been refreshed");
  });
}

void SsoManager::endSession() {
  cancelWaits_ = true;
  Post([this] {
    cancelWaits_ = false;
    // The copy is needed because ForgetState clears state_, and the refresh token is still wanted
    // for the revocation. Forgetting comes first so that the player is signed out here even when
    // the provider cannot be reached.
    StoredLogin old;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      old = state_;
    }
    ForgetState(nullptr);
    std::string error;
    if (!EnsurePrepared(error)) {
      LogLine(LogLevel::Warning, fmt::format("Login: signed out on this device; the identity provider was not told: {}", error));
      return;
    }
    // Revoking the refresh token ends the kept login at the provider even if the browser step never happens.
    if (!old.refreshToken.empty() && client_->Revoke(old.refreshToken, "refresh_token", error) != OidcFailure::None)
      LogLine(LogLevel::Warning, fmt::format("Login: the kept login could not be revoked: {}", error));
    const std::string url = client_->EndSessionUrl();
    if (!url.empty() && !(activity_.openUrl && activity_.openUrl(url)))
      LogLine(LogLevel::Warning, "Login: the browser could not be opened to end the session");
    LogLine(LogLevel::Info, "Login: session ended");
  });
}

void SsoManager::DeliverMessages() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (inbox_.empty()) return;
    // The swap lets the callbacks run without mutex_, so a handler may call back into the manager,
    // for instance with getToken, without a deadlock.
    delivering_.swap(inbox_);
  }
  std::function<void(const std::string&, const std::string&, const std::string&)> send = activity_.sendMessage;
  for (Message& m : delivering_) {
    if (m.isLog) Log::Write(m.level, m.argument);
    else if (send) send(m.object, m.method, m.argument);
  }
  delivering_.clear();
}

bool SsoManager::busy() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return running_ || !jobs_.empty();
}

// Delivers messages itself, so it belongs on the thread that normally does so. At least one round
// is made even with a zero timeout.
bool SsoManager::WaitIdle(std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    DeliverMessages();
    {
      std::lock_guard<std::mutex> lock(mutex_);
      // The inbox is tested as well, since a job may have left its answer after the delivery
      // above.
      if (!running_ && jobs_.empty() && inbox_.empty()) return true;
    }
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

void SsoManager::Post(Job job) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    jobs_.push_back(std::move(job));
  }
  wake_.notify_one();
}

void SsoManager::WorkerLoop() {
  for (;;) {
    Job job;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      wake_.wait(lock, [this] { return stop_.load() || !jobs_.empty(); });
      // Stopping goes before the queue: jobs still waiting are dropped, not run.
      if (stop_) return;
      job = std::move(jobs_.front());
      jobs_.pop_front();
      // Set under the same lock that removes the job, so busy and WaitIdle never see an empty
      // queue while a job is about to run.
      running_ = true;
    }
    try {
      job();
    } catch (const std::exception& e) {
      LogLine(LogLevel::Error, fmt::format("Login: {}", e.what()));
    }
    std::lock_guard<std::mutex> lock(mutex_);
    running_ = false;
  }
}

// Callers must not hold mutex_ here, nor when calling LogLine.
void SsoManager::Send(const std::string& object, const std::string& method, const std::string& argument) {
  std::lock_guard<std::mutex> lock(mutex_);
  inbox_.push_back({false, LogLevel::Info, object, method, argument});
}

void SsoManager::LogLine(LogLevel level, std::string text) {
  std::lock_guard<std::mutex> lock(mutex_);
  inbox_.push_back({true, level, {}, {}, std::move(text)});
}

int64_t SsoManager::Now() const {
  if (activity_.now) return activity_.now();
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// Called from jobs only. The settings are consulted just when there is no client, so an existing
// client keeps its own copy until the job from setConfigValues drops it. The lock ends before
// Prepare, which may block on the network.
bool SsoManager::EnsurePrepared(std::string& error) {
  if (!client_) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!configOk_) {
      error = configProblem_.empty() ? "no login configuration" : configProblem_;
      return false;
    }
    client_ = std::make_unique<OidcClient>(config_);
  }
  return client_->Prepare(error) == OidcFailure::None;
}

void SsoManager::RunLogin(const std::string& object, const std::string& success, const std::string& failure) {
  auto fail = [&](const std::string& why) {
    LogLine(LogLevel::Warning, fmt::format("Login: sign-in failed: {}", why));
    Send(object, failure, why);
  };
  std::string error;
  if (!EnsurePrepared(error)) return fail(error);

  LoopbackRedirect listener;
  // The listener opens before the browser does, because the redirect address must name the port it
  // listens on. The same address goes into the code exchange, where the provider compares the two.
  if (!listener.Open(error)) return fail(error);
  const AuthorizationRequest request = NewAuthorizationRequest();
  const std::string redirect = listener.RedirectUri(kRedirectPath);
  if (!activity_.openUrl || !activity_.openUrl(client_->AuthorizationUrl(request, redirect)))
    return fail("the browser could not be opened");

  std::map<std::string, std::string> answer;
  switch (listener.Wait(kRedirectPath, activity_.browserTimeout, cancelWaits_, answer)) {
    case LoopbackRedirect::Outcome::Answered:
      break;
    case LoopbackRedirect::Outcome::TimedOut:
      return fail(fmt::format("the browser did not come back within {} s",
                              std::chrono::duration_cast<std::chrono::seconds>(activity_.browserTimeout).count()));
    case LoopbackRedirect::Outcome::Cancelled:
      return fail("the sign-in was superseded");
    case LoopbackRedirect::Outcome::Failed:
      return fail("the loopback listener failed");
  }
  listener.Close();
  // The state comes first: an answer to some other request is not ours to read, error or not.
  if (answer["state"] != request.state) return fail("state mismatch in the browser's answer");
  if (!answer["error"].empty()) return fail("the identity provider refused the sign-in: " + answer["error"].substr(0, 100));
  if (answer["code"].empty()) return fail("the browser's answer holds no code");

  TokenSet tokens;
  if (client_->ExchangeCode(answer["code"], request.verifier, redirect, tokens, error) != OidcFailure::None)
    return fail(error);
  if (tokens.idToken.empty()) return fail("the identity provider sent no identity token");
  std::string subject;
  if (!client_->VerifyIdToken(tokens.idToken, request.nonce, "", Now(), subject, error))
    return fail("the identity token failed its check: " + error);

  StoredLogin fresh;
  fresh.subject = subject;
  fresh.refreshToken = tokens.refreshToken;
  fresh.idToken = tokens.idToken;
  fresh.userInfoToken = tokens.accessToken;
  fresh.userInfoExpiresAt = Now() + tokens.expiresIn;
  const std::string resource = client_->config().api_resource;
  // The first access token serves userinfo; the one for the resource server comes from a refresh
  // naming that resource. Without a resource or a refresh token, the first access token fills both
  // places.
  if (!resource.empty() && !tokens.refreshToken.empty()) {
    TokenSet api;
    if (client_->Refresh(tokens.refreshToken, resource, api, error) != OidcFailure::None)
      return fail("no token for the gaming platform: " + error);
    // The provider may replace the refresh token on use, in which case the one from the code
    // exchange must not be kept.
    if (!api.refreshToken.empty()) fresh.refreshToken = api.refreshToken;
    fresh.apiToken = api.accessToken;
    fresh.apiExpiresAt = Now() + api.expiresIn;
  } else {
    fresh.apiToken = tokens.accessToken;
    fresh.apiExpiresAt = fresh.userInfoExpiresAt;
  }
  {
    std::lock_guard<std::mutex> lock(mutex_);
    fresh.configFingerprint = fingerprint_;
    state_ = fresh;
  }
  if (!SaveState()) LogLine(LogLevel::Warning, "Login: signed in, but the login could not be kept for the next start");
  LogLine(LogLevel::Info, "Login: signed in");
  Send(object, success, "authorized");
}

// Returns the kept token while it is fresh, else trades the refresh token for a new one and stores
// the result. `forApi` picks the token for the resource server and `force` skips the expiry test.
// No value means that no token could be had, and the reason is logged unless there was simply no
// login.
std::optional<std::string> SsoManager::FreshToken(bool forApi, bool force) {
  StoredLogin s;
  std::string fingerprint;
  std::string resource;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    s = state_;
    fingerprint = fingerprint_;
    resource = config_.api_resource;
  }
  if (s.empty()) return std::nullopt;
  if (s.configFingerprint != fingerprint) {
    ForgetState("the kept login belongs to another login configuration");
    return std::nullopt;
  }
  // Without a resource server the one access token serves both.
  const bool api = forApi && !resource.empty();
  const std::string& token = api ? s.apiToken : s.userInfoToken;
  const int64_t expires = api ? s.apiExpiresAt : s.userInfoExpiresAt;
  // With the margin of 60, a token expiring at 1000 is handed out up to 939 and renewed from 940
  // on, so it does not run out on its way to the server.
  if (!force && !token.empty() && expires - kRefreshMarginSeconds > Now()) return token;
  if (s.refreshToken.empty()) {
    LogLine(LogLevel::Info, "Login: the kept token has expired and there is no refresh token");
    return std::nullopt;
  }
  std::string error;
  if (!EnsurePrepared(error)) {
    LogLine(LogLevel::Warning, fmt::format("Login: the token could not be refreshed: {}", error));
    return std::nullopt;
  }
  TokenSet fresh;
  const OidcFailure failure = client_->Refresh(s.refreshToken, api ? resource : std::string(), fresh, error);
  if (failure == OidcFailure::Unreachable) {
    // The kept login stays: the provider may be back at the next try.
    LogLine(LogLevel::Warning, fmt::format("Login: the token could not be refreshed: {}", error));
    return std::nullopt;
  }
  // Unlike an unreachable provider, any other failure ends the kept login, and the player has to
  // sign in again.
  if (failure != OidcFailure::None) {
    ForgetState(("the identity provider no longer accepts the kept login: " + error).c_str());
    return std::nullopt;
  }
  if (!fresh.idToken.empty()) {
    std::string subject;
    // No nonce is passed, since no browser request belongs to a refresh. The stored subject is
    // passed instead, so the new token must be for the same player.
    if (!client_->VerifyIdToken(fresh.idToken, "", s.subject, Now(), subject, error)) {
      ForgetState(("a refreshed identity token failed its check: " + error).c_str());
      return std::nullopt;
    }
    s.idToken = fresh.idToken;
  }
  // An answer without a refresh token means that the old one stays in use.
  if (!fresh.refreshToken.empty()) s.refreshToken = fresh.refreshToken;
  (api ? s.apiToken : s.userInfoToken) = fresh.accessToken;
  (api ? s.apiExpiresAt : s.userInfoExpiresAt) = Now() + fresh.expiresIn;
  // Only one access token exists without a resource server, so the API fields follow the userinfo
  // fields.
  if (!api && forApi) {
    s.apiToken = fresh.accessToken;
    s.apiExpiresAt = s.userInfoExpiresAt;
  }
  {
    std::lock_guard<std::mutex> lock(mutex_);
    state_ = s;
  }
  SaveState();
  return fresh.accessToken;
}

bool SsoManager::SaveState() {
  StoredLogin s;
  TokenStore* store = nullptr;
  {
    // The state is copied under the lock and written after it, so a slow disk does not hold up
    // callers on other threads.
    std::lock_guard<std::mutex> lock(mutex_);
    s = state_;
    store = store_.get();
  }
  if (!store) return false;
  std::string error;
  if (store->Save(s, error)) return true;
  LogLine(LogLevel::Warning, fmt::format("Login: {}", error));
  return false;
}

void SsoManager::ForgetState(const char* why) {
  // Logging comes before the lock because LogLine locks mutex_ too. A null `why` forgets silently,
  // as endSession does.
  if (why) LogLine(LogLevel::Warning, fmt::format("Login: {}; the player must sign in again", why));
  std::lock_guard<std::mutex> lock(mutex_);
  state_ = {};
  if (store_) store_->Erase();
}

}  // namespace sky::login
