// The run-time catalogue against a real content host on 127.0.0.1 and a real cache folder: dependency order,
// progress, the cache that makes a second start free, and refusal of every bundle that is not what the
// catalogue promised.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <fstream>
#include <optional>

#include "platform/content/BundleRequest.h"
#include "platform/content/BundleWriter.h"
#include "platform/content/ContentCatalog.h"
#include "platform/core/Log.h"
#include "platform/http/FileUrl.h"
#include "platform/http/HttpClient.h"
#include "tests/content/ContentTestSupport.h"
#include "tests/http/HttpTestSupport.h"

namespace sky {
namespace {

// Repeatable payload bytes. The seed shifts the sequence, so payloads made with different small
// seeds differ, and with them the digests that name the cache files.
std::string Pattern(size_t n, int seed) {
  std::string s(n, '\0');
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 13 + static_cast<size_t>(seed)) ^ (i >> 5));
  return s;
}

// Fixture for the full trip: Publish fills the host and catalog_, Start opens a run-time catalogue
// over a cache in dir_, and Drive pumps until an operation ends. The catalogues keep a plain
// pointer to client_, so they must not outlive the fixture; as locals of the tests they do not.
// catalog_ is the test's own record, to compare with and to publish again after a change.
class ContentCatalogTest : public ::testing::Test {
 protected:
  // Packs a bundle, puts it on the host and records its entry in the catalogue being built.
  std::string Publish(const std::string& key, const std::string& file, std::vector<std::string> dependencies,
                      size_t payload, const std::string& scene = "") {
    BundleWriter writer;
    writer.Add("payload.bin", Pattern(payload, static_cast<int>(catalog_.entries.size())));
    if (!scene.empty()) writer.Add(scene, "{\"name\":\"" + key + "\"}");
    std::string bytes = writer.Build();
    CatalogEntry entry;
    entry.key = key;
    entry.bundle = file;
    entry.size = bytes.size();
    // Size and digest cover the finished file, not the assets in it, because a download is
    // compared as a whole.
    entry.sha256 = Sha256::Of(bytes);
    entry.dependencies = std::move(dependencies);
    entry.scene = scene;
    // The entry goes in before the catalogue is written out, so the catalog.json on the host lists
    // this bundle too.
    catalog_.Upsert(entry);
    host_.Put(file, bytes);
    host_.Put("catalog.json", CatalogFile::Write(catalog_));
    return bytes;
  }

  // These become entries 0, 1 and 2 of catalog_, and the tests index them in that order. Foundry
  // needs Materials directly and again through Props, so fetching it once per mention would show
  // up as a second request.
  void PublishWorld() {
    Publish("Shared/Materials", "shared.skb", {}, 200000);
    Publish("Shared/Props", "props.skb", {"Shared/Materials"}, 150000);
    Publish("Environments/Foundry", "env_foundry.skb", {"Shared/Props", "Shared/Materials"}, 300000,
            "foundry.scene.json");
  }

  // A fresh start of the game: a new catalogue object over the same cache folder.
  std::unique_ptr<ContentCatalog> Start(const std::string& catalogUrl = "") {
    ContentCatalogOptions options;
    options.cacheFolder = dir_.path() / "cache";
    options.client = &client_;
    auto catalog = std::make_unique<ContentCatalog>(options);
    ContentOperationPtr load = catalog->LoadCatalog(catalogUrl.empty() ? host_.Url("catalog.json") : catalogUrl);
    // EXPECT and not ASSERT, because ASSERT returns without a value and this function has to
    // return the catalogue.
    EXPECT_TRUE(Drive(*catalog, load));
    EXPECT_EQ(load->Status(), AsyncOperationStatus::Succeeded) << load->Error();
    return catalog;
  }

  // The condition does work as well as testing: whenever PumpUntil asks, it pumps the catalogue
  // and then runs eachFrame, which therefore also sees the final state. Waiting for idle() on top
  // of IsDone() means the catalogue has nothing left running when the test goes on.
  bool Drive(ContentCatalog& catalog, const ContentOperationPtr& op, const std::function<void()>& eachFrame = {}) {
    return testing::PumpUntil(client_, [&] {
      catalog.Pump();
      if (eachFrame) eachFrame();
      return op->IsDone() && catalog.idle();
    });
  }

  int BundleRequests() const {
    int n = 0;
    for (const std::string& name : host_.RequestedNames()) n += name != "catalog.json";
    return n;
  }

  testing::ScratchDir dir_;
  testing::ContentHost host_;
  HttpClient client_;
  CatalogData catalog_;
};

TEST_F(ContentCatalogTest, DownloadsDependenciesFirstWithProgressUpToOne) {
  PublishWorld();
  host_.Pace(16 * 1024);
  auto catalog = Start();
  // Materials counts once in the sum although two paths lead to it. The request list below shows
  // the same: one shared.skb, ahead of the bundles that need it.
  EXPECT_EQ(catalog->DownloadSize("Environments/Foundry"), catalog_.entries[0].size + catalog_.entries[1].size +
                                                               catalog_.entries[2].size);
  ContentOperationPtr op = catalog->DownloadDependencies("Environments/Foundry");
  int completions = 0;
  op->OnCompleted([&](ContentOperation& done) {
    ++completions;
    EXPECT_EQ(done.PercentComplete(), 1.0f);
    EXPECT_EQ(done.Status(), AsyncOperationStatus::Succeeded);
  });
  std::vector<float> samples;
  ASSERT_TRUE(Drive(*catalog, op, [&] { samples.push_back(op->PercentComplete()); }));
  EXPECT_EQ(op->Status(), AsyncOperationStatus::Succeeded) << op->Error();
  EXPECT_EQ(completions, 1);
  EXPECT_EQ(host_.RequestedNames(),
            (std::vector<std::string>{"catalog.json", "shared.skb", "props.skb", "env_foundry.skb"}));
  for (size_t i = 1; i < samples.size(); ++i) EXPECT_GE(samples[i], samples[i - 1]);
  EXPECT_EQ(samples.back(), 1.0f);
  // The first and last twentieth are left out, so progress that jumps from 0 to 1 gives no samples
  // here and fails.
  size_t between = std::count_if(samples.begin(), samples.end(), [](float p) { return p > 0.05f && p < 0.95f; });
  EXPECT_GE(between, 5u) << "a paced download should show its progress over many frames";
  EXPECT_EQ(catalog->DownloadSize("Environments/Foundry"), 0u);

  auto bundle = catalog->OpenBundle("Environments/Foundry");
  ASSERT_NE(bundle, nullptr);
  std::string scene;
  EXPECT_TRUE(bundle->LoadAssetBytes("foundry.scene.json", scene));
  EXPECT_EQ(scene, "{\"name\":\"Environments/Foundry\"}");
  // A callback added after completion runs at once.
  bool late = false;
  op->OnCompleted([&](ContentOperation&) { late = true; });
  EXPECT_TRUE(late);
}

TEST_F(ContentCatalogTest, SecondStartDownloadsNothing) {
  PublishWorld();
  {
    // The inner scope destroys the first catalogue, so it is the cache folder that carries over to
    // the second start.
    auto first = Start();
    ContentOperationPtr op = first->DownloadDependencies("Environments/Foundry");
    ASSERT_TRUE(Drive(*first, op));
    ASSERT_EQ(op->Status(), AsyncOperationStatus::Succeeded);
  }
  ASSERT_EQ(BundleRequests(), 3);
  host_.server().ClearLog();

  auto second = Start();
  ContentOperationPtr op = second->DownloadDependencies("Environments/Foundry");
  int completions = 0;
  op->OnCompleted([&](ContentOperation&) { ++completions; });
  EXPECT_FALSE(op->IsDone());  // even a cached result arrives through the pump
  ASSERT_TRUE(Drive(*second, op));
  EXPECT_EQ(op->Status(), AsyncOperationStatus::Succeeded);
  EXPECT_EQ(completions, 1);
  // The catalogue itself is fetched again at the second start; the bundles are not.
  EXPECT_EQ(host_.RequestedNames(), std::vector<std::string>{"catalog.json"});
  EXPECT_NE(second->OpenBundle("Shared/Props"), nullptr);
}

TEST_F(ContentCatalogTest, BundleThatIsNotWhatTheCatalogueSaysIsRejected) {
  const std::string good = Publish("Environments/Vault", "vault.skb", {}, 5000, "vault.scene.json");
  std::string sameSizeOtherBytes = good;
  // One bit changed halfway through the file: the length still fits, so it takes a digest to
  // notice.
  sameSizeOtherBytes[good.size() / 2] ^= 0x20;
  struct Case {
    const char* what;
    std::string served;  // empty: not on the host at all
    const char* reason;
  };
  // The order matters: the missing case renames the bundle in catalog_, and the cases before it
  // need the old name. Too short and too long have reasons of their own, apart from the digest
  // mismatch.
  const Case cases[] = {
      {"other bytes", sameSizeOtherBytes, "SHA-256 does not match the catalogue"},
      {"truncated", good.substr(0, good.size() - 100), "truncated or padded"},
      {"padded", good + "extra", "larger than"},
      {"missing", "", "404"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.served.empty()) {
      host_.Put("vault.skb", "");
      // gone.skb is never put on the host, so its request ends in a 404. The new name lasts beyond
      // the loop and is undone after it.
      catalog_.entries[0].bundle = "gone.skb";
      host_.Put("catalog.json", CatalogFile::Write(catalog_));
    } else {
      host_.Put("vault.skb", c.served);
    }
    // A new catalogue reads the changed host over the same cache folder, so bytes wrongly kept
    // from one case would turn up in the next.
    auto catalog = Start();
    LogCapture log;
    ContentOperationPtr op = catalog->DownloadDependencies("Environments/Vault");
    ASSERT_TRUE(Drive(*catalog, op));
    EXPECT_EQ(op->Status(), AsyncOperationStatus::Failed);
    EXPECT_NE(op->Error().find(c.reason), std::string::npos) << op->Error();
    EXPECT_TRUE(log.Contains("rejected")) << ::testing::PrintToString(log.Texts());
    // Cache files are named by the digest the catalogue promises; a rejected download must not be
    // left under that name.
    EXPECT_FALSE(std::filesystem::exists(catalog->cache().PathFor(catalog_.entries[0].sha256)));
    EXPECT_EQ(catalog->OpenBundle("Environments/Vault"), nullptr);
  }
  // Once the host serves the right bytes, the next start succeeds: nothing bad was kept.
  catalog_.entries[0].bundle = "vault.skb";
  host_.Put("catalog.json", CatalogFile::Write(catalog_));
  host_.Put("vault.skb", good);
  auto catalog = Start();
  ContentOperationPtr op = catalog->DownloadDependencies("Environments/Vault");
  ASSERT_TRUE(Drive(*catalog, op));
  EXPECT_EQ(op->Status(), AsyncOperationStatus::Succeeded) << op->Error();
}

TEST_F(ContentCatalogTest, DamagedCacheFileIsDownloadedAgain) {
  PublishWorld();
  std::filesystem::path cached;
  {
    auto first = Start();
    ContentOperationPtr op = first->DownloadDependencies("Shared/Materials");
    ASSERT_TRUE(Drive(*first, op));
    cached = first->cache().PathFor(catalog_.entries[0].sha256);
  }
  ASSERT_TRUE(std::filesystem::exists(cached));
  // The payload alone is 200,000 bytes, so most of the file is gone. Its name still carries the
  // right digest, so the cache has to look at the file itself.
  std::filesystem::resize_file(cached, 1000);  // as a crash or a full disk might leave it
  host_.server().ClearLog();

  LogCapture log;
  auto second = Start();
  ContentOperationPtr op = second->DownloadDependencies("Shared/Materials");
  ASSERT_TRUE(Drive(*second, op));
  EXPECT_EQ(op->Status(), AsyncOperationStatus::Succeeded);
  EXPECT_TRUE(log.Contains("is damaged"));
  // The log was cleared after the first start, so this one request is the repair.
  EXPECT_EQ(host_.Requests("shared.skb"), 1);
  EXPECT_EQ(std::filesystem::file_size(cached), catalog_.entries[0].size);
}

TEST_F(ContentCatalogTest, UnknownKeysMissingDependenciesAndCyclesFailThroughTheHandle) {
  PublishWorld();
  auto catalog = Start();
  CatalogData data = catalog->data();
  // Copies of a real entry, so everything but the key and the dependencies is valid and the
  // failure has to come from those. LoopA and LoopB need each other.
  CatalogEntry orphan = data.entries[0];
  orphan.key = "Orphan";
  orphan.dependencies = {"Nowhere"};
  CatalogEntry a = data.entries[0];
  a.key = "LoopA";
  a.dependencies = {"LoopB"};
  CatalogEntry b = data.entries[0];
  b.key = "LoopB";
  b.dependencies = {"LoopA"};
  data.entries.insert(data.entries.end(), {orphan, a, b});
  catalog->SetCatalog(data, catalog->baseUrl());

  const std::pair<const char*, const char*> cases[] = {
      {"Environments/Nope", "unknown key \"Environments/Nope\""},
      {"Orphan", "\"Orphan\" depends on unknown key \"Nowhere\""},
      {"LoopA", "dependency cycle through \"LoopA\""},
  };
  for (const auto& [key, reason] : cases) {
    SCOPED_TRACE(key);
    LogCapture log;
    ContentOperationPtr op = catalog->DownloadDependencies(key);
    int completions = 0;
    op->OnCompleted([&](ContentOperation&) { ++completions; });
    ASSERT_TRUE(Drive(*catalog, op));
    EXPECT_EQ(op->Status(), AsyncOperationStatus::Failed);
    EXPECT_EQ(op->Error(), reason);
    EXPECT_EQ(completions, 1);
    EXPECT_TRUE(log.Contains(reason));
  }
  // Dependencies are resolved before anything is fetched: not even the bundle of Orphan or LoopA
  // itself was requested.
  EXPECT_EQ(BundleRequests(), 0);

  // This one is never given a catalogue. The failure still comes through the handle, like the
  // others.
  ContentCatalog empty({dir_.path() / "other-cache", &client_});
  ContentOperationPtr op = empty.DownloadDependencies("Shared/Materials");
  ASSERT_TRUE(Drive(empty, op));
  EXPECT_EQ(op->Error(), "no content catalogue is loaded");
}

TEST_F(ContentCatalogTest, TwoRequestsForOneBundleShareADownload) {
  PublishWorld();
  host_.Pace(32 * 1024);
  auto catalog = Start();
  ContentOperationPtr first = catalog->DownloadDependencies("Shared/Props");
  // Asked for before the first request has been driven, so both are open at once and have to join
  // the same transfers.
  ContentOperationPtr second = catalog->DownloadDependencies("Shared/Props");
  ASSERT_TRUE(Drive(*catalog, first));
  ASSERT_TRUE(Drive(*catalog, second));
  EXPECT_EQ(first->Status(), AsyncOperationStatus::Succeeded);
  EXPECT_EQ(second->Status(), AsyncOperationStatus::Succeeded);
  EXPECT_EQ(host_.Requests("shared.skb"), 1);
  EXPECT_EQ(host_.Requests("props.skb"), 1);
}

TEST_F(ContentCatalogTest, ReleasedDownloadStopsQuietly) {
  PublishWorld();
  host_.Pace(4 * 1024);
  auto catalog = Start();
  ContentOperationPtr op = catalog->DownloadDependencies("Shared/Materials");
  bool called = false;
  op->OnCompleted([&](ContentOperation&) { called = true; });
  // Drive will not do here, as it waits for IsDone(), which a released operation does not reach.
  // Going past 0.1 makes sure the release hits a transfer under way.
  ASSERT_TRUE(testing::PumpUntil(client_, [&] {
    catalog->Pump();
    return op->PercentComplete() > 0.1f;
  }));
  LogCapture log;
  op->Release();
  // Waits for the catalogue and the client to wind down; five more rounds then give a late
  // callback the chance to show itself.
  ASSERT_TRUE(testing::PumpUntil(client_, [&] {
    catalog->Pump();
    return catalog->idle() && client_.idle();
  }));
  for (int i = 0; i < 5; ++i) {
    client_.Pump();
    catalog->Pump();
  }
  EXPECT_FALSE(called);
  EXPECT_FALSE(op->IsDone());
  EXPECT_EQ(log.CountLevel(LogLevel::Error), 0) << ::testing::PrintToString(log.Texts());
  // The part already received does not count: the whole bundle is still to be fetched.
  EXPECT_EQ(catalog->DownloadSize("Shared/Materials"), catalog_.entries[0].size);
}

TEST_F(ContentCatalogTest, InstalledContentLoadsFromAFileUrlWithoutTheNetwork) {
  PublishWorld();
  // The space in the folder name has to survive the way into a file URL and back.
  std::filesystem::path install = dir_.path() / "install dir";
  // Copy what the host serves into an install folder, the way the game ships its default content.
  for (const CatalogEntry& e : catalog_.entries) {
    auto request = HttpRequest::Create(host_.Url(e.bundle));
    bool done = false;
    client_.Send(request, [&](HttpRequest&) { done = true; });
    ASSERT_TRUE(testing::PumpUntil(client_, [&] { return done; }));
    dir_.Write("install dir/" + e.bundle, request->text());
  }
  dir_.Write("install dir/catalog.json", CatalogFile::Write(catalog_));
  host_.server().ClearLog();

  std::string url = FileUrl(install / "catalog.json");
  auto catalog = Start(url);
  // The base is the catalogue's URL up to and including the last slash, the place where the
  // bundles lie beside it.
  EXPECT_EQ(catalog->baseUrl(), url.substr(0, url.size() - std::string("catalog.json").size()));
  // Bundles found next to a local catalogue count as present, so nothing is left to download even
  // with no cache folder.
  EXPECT_EQ(catalog->DownloadSize("Environments/Foundry"), 0u);
  ContentOperationPtr op = catalog->DownloadDependencies("Environments/Foundry");
  ASSERT_TRUE(Drive(*catalog, op));
  EXPECT_EQ(op->Status(), AsyncOperationStatus::Succeeded) << op->Error();
  EXPECT_EQ(host_.server().RequestCount(), 0);
  EXPECT_FALSE(std::filesystem::exists(dir_.path() / "cache"));  // installed content is not copied
  ASSERT_NE(catalog->OpenBundle("Environments/Foundry"), nullptr);

  // An installed bundle altered on disk (same size) is refused when opened.
  std::filesystem::path props = install / "props.skb";
  std::string bytes;
  {
    std::ifstream in(props, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  bytes[bytes.size() - 1] ^= 1;
  dir_.Write("install dir/props.skb", bytes);
  auto fresh = Start(url);
  LogCapture log;
  EXPECT_EQ(fresh->OpenBundle("Shared/Props"), nullptr);
  EXPECT_TRUE(log.Contains("bundle props.skb of \"Shared/Props\" rejected: SHA-256 does not match the catalogue"));

  // Props is asked for, but the error has to name the dependency whose file is gone, not the
  // bundle requested.
  std::filesystem::remove(install / "shared.skb");
  ContentOperationPtr missing = fresh->DownloadDependencies("Shared/Props");
  ASSERT_TRUE(Drive(*fresh, missing));
  EXPECT_EQ(missing->Status(), AsyncOperationStatus::Failed);
  EXPECT_NE(missing->Error().find("shared.skb of \"Shared/Materials\" is missing"), std::string::npos) << missing->Error();
}

TEST_F(ContentCatalogTest, UnreachableOrBrokenCatalogueFails) {
  host_.Put("broken.json", "{\"format\": \"skyvane-content-catalog\", \"version\": 9, \"entries\": []}");
  // Nothing listens on the unused port, so there is no HTTP status to report and the expected text
  // stops at the common wording.
  const std::pair<std::string, const char*> cases[] = {
      {host_.Url("absent.json"), "could not be fetched: HTTP/1.1 404 Not Found"},
      {host_.Url("broken.json"), "is unusable: unsupported version 9"},
      {fmt::format("http://127.0.0.1:{}/catalog.json", testing::UnusedPort()), "could not be fetched"},
  };
  for (const auto& [url, reason] : cases) {
    SCOPED_TRACE(url);
    // Built directly, since Start expects the catalogue to load.
    ContentCatalog catalog({dir_.path() / "cache", &client_});
    ContentOperationPtr op = catalog.LoadCatalog(url);
    ASSERT_TRUE(Drive(catalog, op));
    EXPECT_EQ(op->Status(), AsyncOperationStatus::Failed);
    EXPECT_NE(op->Error().find(reason), std::string::npos) << op->Error();
    EXPECT_FALSE(catalog.hasCatalog());
  }
}

TEST_F(ContentCatalogTest, BundleByUrlArrivesCheckedAndOpen) {
  BundleWriter writer;
  writer.Add("avtr_pnt.glb", Pattern(4000, 9));
  const std::string avatar = writer.Build();
  host_.Put("avatars/avtr_pnt.skb", avatar);
  host_.Put("avatars/garbage.skb", "<html>not found</html>");
  // Big enough to arrive in many pieces, so its digest is worked out across them.
  writer.Add("avtr_pnt.bin", Pattern(3 * 1024 * 1024 + 17, 5));
  const std::string big = writer.Build();
  host_.Put("big/avtr_pnt.skb", big);

  // Without an expected digest none is compared, yet the bytes must still open as a bundle, which
  // those of garbage.skb do not.
  struct Case {
    std::string file;
    std::optional<Sha256Digest> expected;
    HttpResult result;
    const std::string* sent = nullptr;  // the file's bytes, for a download that succeeds
  };
  Sha256Digest wrong{};
  // A file that arrives but is refused gives DataProcessingError, while a 404 gives ProtocolError.
  // The pointers refer to avatar and big, which outlive the loop.
  const Case cases[] = {
      {"avatars/avtr_pnt.skb", std::nullopt, HttpResult::Success, &avatar},
      {"avatars/avtr_pnt.skb", Sha256::Of(avatar), HttpResult::Success, &avatar},
      {"big/avtr_pnt.skb", Sha256::Of(big), HttpResult::Success, &big},
      {"big/avtr_pnt.skb", Sha256::Of(avatar), HttpResult::DataProcessingError},
      {"avatars/avtr_pnt.skb", wrong, HttpResult::DataProcessingError},
      {"avatars/garbage.skb", std::nullopt, HttpResult::DataProcessingError},
      {"avatars/none.skb", std::nullopt, HttpResult::ProtocolError},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    // The query must not leak into the name: label and model are both avtr_pnt, without the
    // extension or the ?v=2.
    auto download = BundleRequest::Create(host_.Url(c.file) + "?v=2", c.expected);
    bool done = false;
    client_.Send(download->request(), [&](HttpRequest&) { done = true; });
    ASSERT_TRUE(testing::PumpUntil(client_, [&] { return done; }));
    EXPECT_EQ(download->request()->result(), c.result) << download->request()->error();
    if (c.result != HttpResult::Success) {
      EXPECT_EQ(download->bundle(), nullptr);
      continue;
    }
    ASSERT_NE(download->bundle(), nullptr);
    EXPECT_EQ(download->bundle()->label(), "avtr_pnt");
    const BundleEntry* model = download->bundle()->FindModel(BundleRequest::NameOf(download->url()));
    ASSERT_NE(model, nullptr);
    std::string bytes;
    EXPECT_TRUE(download->bundle()->LoadAssetBytes(*model, bytes));
    EXPECT_EQ(bytes, Pattern(4000, 9));
    // Unpacked for loaders that read files, it lands under the cache, named by the file's digest.
    ContentCache cache(dir_.path() / "cache");
    // fileDigest() has to be the digest of the whole file sent, even where none was expected. The
    // first two cases carry the same bytes and so share a folder, which the second finds already
    // in place.
    std::filesystem::path folder = cache.Unpack(*download->bundle(), download->fileDigest());
    EXPECT_EQ(folder, dir_.path() / "cache" / "unpacked" / ToHex(Sha256::Of(*c.sent)));
    EXPECT_EQ(std::filesystem::file_size(folder / "avtr_pnt.glb"), 4000u);
  }
}

}  // namespace
}  // namespace sky
