#include "game/identity/SSOHelper.h"

#include <fmt/format.h>

namespace skyvane {

void SSOHelper::Awake() {
  if (SSOHelper* existing = instance_.Get(); existing && existing != this) {
    sky::DestroyImmediate(gameObject());
    return;
  }
  instance_ = this;
  sky::DontDestroyOnLoad(gameObject());
}

void SSOHelper::OnDestroy() {
  if (instance_.Get() == this) instance_.Reset();
}

void SSOHelper::GetToken(TokenCallback callback) {
  if (callback) gettingTokenAct.push_back(std::move(callback));
  if (!_root.token.empty()) Answer(true, _root.token.value, true);
}

void SSOHelper::UpdateAuthDataCallback(const std::string& data) {
  if (data.empty()) {
    Answer(true, std::string(), true);
    return;
  }
  // The text carries the token: a parse failure is reported without it.
  SSOAuthData fresh;
  if (!sky::JsonUtility::FromJsonOverwrite(data, fresh, "authentication data")) {
    sky::Log::Warning("Authentication data could not be read; the waiting token requests keep waiting");
    return;
  }
  _root = std::move(fresh);
  Answer(true, _root.token.value, true);
}

void SSOHelper::UpdateAuthDataFallback(const std::string& data) {
  sky::Log::Error(fmt::format("Unable to read data{}", data));
  Answer(false, data, false);
}

void SSOHelper::Answer(bool success, const std::string& token, bool clear) {
  // A callback may ask for the token again; it joins the next round, not this one.
  std::vector<TokenCallback> waiting;
  waiting.swap(gettingTokenAct);
  for (TokenCallback& cb : waiting) cb(success, token);
  if (!clear) {
    waiting.insert(waiting.end(), std::make_move_iterator(gettingTokenAct.begin()),
                   std::make_move_iterator(gettingTokenAct.end()));
    gettingTokenAct = std::move(waiting);
  }
}

void SSOHelper::Fields(sky::FieldVisitor& v) { v("gameConfigData", gameConfigData); }

}  // namespace skyvane
