/*
 * Assembles the platform server from its configuration and controls its lifetime. Prepare opens
 * the store, builds the token verifier and then registers the routes, and Start adds the
 * listening. The context and the HTTP server exist as separate heap objects; the routes hold
 * references into the context, so it has to live longer than the server. http() may only be used
 * after Prepare has succeeded, because the server does not exist before.
 */
#include "services/platform/PlatformServer.h"

#include <filesystem>

#include <fmt/format.h>

#include "platform/core/Log.h"
#include "services/platform/DevKeys.h"

namespace sky::platformserver {

PlatformServer::PlatformServer(PlatformConfig config) : context_(std::make_unique<ServerContext>()) {
  context_->config = std::move(config);
}

PlatformServer::~PlatformServer() { Stop(); }

bool PlatformServer::Prepare(std::string& error) {
  PlatformConfig& config = context_->config;
  if (config.games.empty()) {
    error = "no game is configured";
    return false;
  }
  std::string database = config.database;
  if (database.empty()) {
    const std::string folder = config.dataFolder.empty() ? std::string(".") : config.dataFolder;
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    // With neither a database nor a data folder configured, this gives ./platform.sqlite.
    database = (std::filesystem::path(folder) / "platform.sqlite").string();
  }
  if (!context_->store.Open(database, error)) return false;

  TokenRules rules{config.issuer, config.audience};
  std::unique_ptr<KeySource> keys;
  if (!config.jwksUrl.empty()) {
    keys = JwksUrlKeySource(config.jwksUrl);
  } else if (!config.jwksFile.empty()) {
    keys = JwksFileKeySource(config.jwksFile);
  } else {
    const std::string folder = config.devKeysFolder.empty()
                                   ? (std::filesystem::path(config.dataFolder.empty() ? "." : config.dataFolder) / "keys")
                                         .string()
                                   : config.devKeysFolder;
    // `dev` ends with this block; from then on only the key set file it wrote is used, read
    // through the same source as a configured file.
    auto dev = DevKeys::OpenOrCreate(folder, error);
    if (!dev) return false;
    keys = JwksFileKeySource(dev->jwksPath());
  }
  context_->verifier = std::make_unique<TokenVerifier>(std::move(keys), rules);

  httpd::ServerOptions options;
  options.maxBodyBytes = config.maxBodyBytes;
  options.maxHeaderBytes = config.maxHeaderBytes;
  options.threads = config.threads;
  // A long-running service keeps only a short request log.
  options.maxLogRecords = 1000;
  http_ = std::make_unique<httpd::Server>(options);
  AddGamingApiRoutes(*http_, *context_);
  AddScoreServerRoutes(*http_, *context_);
  AddPrivacyPage(*http_);
  for (const ContentMount& mount : config.content) {
    // A missing folder only earns a warning, and the mount is added either way.
    if (!std::filesystem::is_directory(mount.folder))
      Log::Warning(fmt::format("platform: content folder {} does not exist (yet)", mount.folder));
    http_->ServeStatic(mount.prefix, mount.folder);
  }
  return true;
}

bool PlatformServer::Start(std::string& error) {
  if (!Prepare(error)) return false;
  const PlatformConfig& config = context_->config;
  if (!http_->Start(config.port)) {
    error = fmt::format("cannot listen on 127.0.0.1:{}", config.port);
    // Dropping the server makes port() return 0 and BaseUrl() an empty string after a failed
    // start.
    http_.reset();
    return false;
  }
  return true;
}

// Does nothing before Prepare has made a server. The destructor calls it as well, so it can run a
// second time after an explicit stop.
void PlatformServer::Stop() {
  if (http_) http_->Stop();
}

}  // namespace sky::platformserver
