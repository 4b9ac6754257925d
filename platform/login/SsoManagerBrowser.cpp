// The login plug-in as the browser build has it: not at all. In a browser the hosting page's script logs in
// (oidc-client-ts) and hands the tokens to the identity holder through its page operations, so the phone's and
// desktop's plug-in (system browser, loopback redirect, token store) has no place here; the game's plug-in
// component stands aside when a page is present. These definitions keep the game's calls linking and answer
// each one as an absent plug-in would: not valid, and every request failing with one log line. The RS256
// check (OpenSSL on the desktop) is absent for the same reason: the page checks the tokens it receives.
#include <fmt/format.h>

#include "platform/login/Jwt.h"
#include "platform/login/SsoManager.h"

namespace sky::login {

namespace {
constexpr const char* kAbsent = "The login plug-in is not part of the browser build: the page logs in";
}  // namespace

std::shared_ptr<SsoManager> SsoManager::getInstance(LoginActivity* activity) {
  static std::weak_ptr<SsoManager> live;
  std::shared_ptr<SsoManager> manager = live.lock();
  if (!manager) {
    manager = std::make_shared<SsoManager>();
    live = manager;
  }
  if (activity && !manager->haveActivity_) manager->init(activity);
  return manager;
}

SsoManager::SsoManager() = default;
SsoManager::~SsoManager() = default;

void SsoManager::setConfigValues(const std::string& configurationJson) { configText_ = configurationJson; }

void SsoManager::init(LoginActivity* activity) {
  if (activity == nullptr) return;
  activity_ = *activity;
  haveActivity_ = true;
}

bool SsoManager::isValid() const { return false; }
bool SsoManager::hasConfigurationChanged() const { return false; }
void SsoManager::discardOldState() {}
void SsoManager::initializeAppAuth() { LogLine(LogLevel::Warning, kAbsent); }

void SsoManager::login(const std::string& object, const std::string&, const std::string& failureMethod) {
  LogLine(LogLevel::Warning, kAbsent);
  Send(object, failureMethod, kAbsent);
}

void SsoManager::getToken(const std::string& object, const std::string& method) { Send(object, method, ""); }

void SsoManager::getUserPrile(const std::string& object, const std::string&, const std::string& failureMethod) {
  Send(object, failureMethod, kAbsent);
}

void SsoManager::refreshAccessToken() {}
void SsoManager::endSession() {}

void SsoManager::DeliverMessages() {
  delivering_.clear();
  delivering_.swap(inbox_);
  for (const Message& m : delivering_) {
    if (m.isLog) {
      Log::Write(m.level, m.argument);
    } else if (activity_.sendMessage) {
      activity_.sendMessage(m.object, m.method, m.argument);
    }
  }
  delivering_.clear();
}

bool SsoManager::WaitIdle(std::chrono::milliseconds) {
  DeliverMessages();
  return true;
}

bool SsoManager::busy() const { return false; }

void SsoManager::Send(const std::string& object, const std::string& method, const std::string& argument) {
  // Answers come with the next DeliverMessages, as the plug-in's always do, never inside the call.
  inbox_.push_back({false, LogLevel::Info, object, method, argument});
}

void SsoManager::LogLine(LogLevel level, std::string text) { inbox_.push_back({true, level, {}, {}, std::move(text)}); }

RsaKeySet::~RsaKeySet() = default;
RsaKeySet::RsaKeySet(RsaKeySet&& other) noexcept : keys_(std::move(other.keys_)) {}
RsaKeySet& RsaKeySet::operator=(RsaKeySet&& other) noexcept {
  keys_ = std::move(other.keys_);
  return *this;
}

bool RsaKeySet::Parse(const std::string&, std::string& error) {
  error = "RS256 keys are not checked in the browser build";
  return false;
}

bool RsaKeySet::HasKey(const std::string&) const { return false; }

bool RsaKeySet::VerifyRs256(const Jwt&, std::string& error) const {
  error = "RS256 signatures are not checked in the browser build";
  return false;
}

}  // namespace sky::login
