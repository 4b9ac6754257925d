// The contentpack tool as the content builder runs it: the catalogue it writes describes its bundles exactly,
// the game's catalogue reads it, and verify catches what would fail at run time.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <fstream>

#include "platform/content/CatalogFile.h"
#include "platform/content/ContentCatalog.h"
#include "platform/http/HttpClient.h"
#include "tests/http/HttpTestSupport.h"

#ifdef SKY_CONTENTPACK

namespace sky {
namespace {

// Runs the contentpack executable through the shell and judges it by its exit code, its printed
// text and the files it leaves behind. The fixture writes two source folders into a scratch
// directory; Pack turns one of them into a bundle under out_ and records it in out_/catalog.json,
// which ReadCatalog parses back. Both tests pack shared before foundry, then either load the
// result through ContentCatalog or damage it and expect verify to object.
struct ToolRun {
  // Stays -1 when the tool could not be started or did not exit normally, so it cannot be mistaken
  // for the 0, 1 or 2 the tests expect.
  int status = -1;
  std::string output;
};

ToolRun RunTool(const std::string& arguments) {
  ToolRun run;
  // The shell splits this string, so paths come in through Quote. Folding stderr into stdout lets
  // the tests search error messages in output.
  std::string command = std::string("'") + SKY_CONTENTPACK + "' " + arguments + " 2>&1";
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return run;
  char buffer[512];
  while (std::fgets(buffer, sizeof(buffer), pipe) != nullptr) run.output += buffer;
  // pclose waits for the child and returns a raw wait status; WEXITSTATUS can unpack an exit code
  // from it only once WIFEXITED holds.
  int raw = ::pclose(pipe);
  run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  return run;
}

std::string Quote(const std::filesystem::path& p) { return "'" + p.string() + "'"; }

class ContentPackToolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_.Write("src/shared/prefabs/Patches/Corridor.json", "{\"name\": \"Corridor\"}");
    dir_.Write("src/foundry/foundry.scene.json", "{\"objects\": []}");
    dir_.Write("src/foundry/models/pipe.glb", std::string(3000, 'g'));
    out_ = dir_.path() / "out";
    std::filesystem::create_directories(out_);
  }
  // extra is appended unquoted so that the shell splits it into separate options, for example
  // "--key Shared/Patches" into two arguments.
  ToolRun Pack(const std::string& folder, const std::string& bundle, const std::string& extra) {
    return RunTool("pack " + Quote(dir_.path() / "src" / folder) + " " + Quote(out_ / bundle) + " --catalog " +
                   Quote(out_ / "catalog.json") + " " + extra);
  }
  CatalogData ReadCatalog() {
    std::ifstream in(out_ / "catalog.json");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    CatalogData data;
    // EXPECT rather than ASSERT, because the fatal form returns void and cannot be used in a
    // function that returns a value. Callers still get data after a failed parse.
    EXPECT_TRUE(CatalogFile::Parse(text, "catalog.json", data));
    return data;
  }
  testing::ScratchDir dir_;
  std::filesystem::path out_;
};

TEST_F(ContentPackToolTest, PackedCatalogueDescribesItsBundlesAndLoadsInTheGame) {
  ToolRun shared = Pack("shared", "shared.skb", "--key Shared/Patches");
  ASSERT_EQ(shared.status, 0) << shared.output;
  ToolRun env = Pack("foundry", "env_foundry.skb",
                     "--key Environments/Foundry --scene foundry.scene.json --dep Shared/Patches");
  ASSERT_EQ(env.status, 0) << env.output;

  CatalogData data = ReadCatalog();
  ASSERT_EQ(data.entries.size(), 2u);
  const CatalogEntry* foundry = data.Find("Environments/Foundry");
  ASSERT_NE(foundry, nullptr);
  Sha256Digest digest{};
  uint64_t size = 0;
  // Size and digest are recomputed from the bundle on disk, so the catalogue is compared with the
  // file itself.
  ASSERT_TRUE(Sha256::OfFile(out_ / "env_foundry.skb", digest, size));
  EXPECT_EQ(foundry->size, size);
  EXPECT_EQ(foundry->sha256, digest);
  EXPECT_EQ(foundry->scene, "foundry.scene.json");
  EXPECT_EQ(foundry->dependencies, std::vector<std::string>{"Shared/Patches"});

  ToolRun list = RunTool("list " + Quote(out_ / "env_foundry.skb"));
  EXPECT_EQ(list.status, 0);
  EXPECT_NE(list.output.find("models/pipe.glb"), std::string::npos) << list.output;
  EXPECT_EQ(RunTool("verify " + Quote(out_ / "catalog.json")).status, 0);

  // Repacking after a change updates that entry in place and keeps the others.
  dir_.Write("src/foundry/models/pipe.glb", std::string(4000, 'h'));
  ASSERT_EQ(Pack("foundry", "env_foundry.skb", "--key Environments/Foundry --scene foundry.scene.json "
                                               "--dep Shared/Patches").status, 0);
  CatalogData updated = ReadCatalog();
  ASSERT_EQ(updated.entries.size(), 2u);
  // Index 1 reflects packing order, shared first and foundry second; sorting by key would have put
  // Environments ahead of Shared.
  EXPECT_EQ(updated.entries[1].key, "Environments/Foundry");
  // foundry still holds the figures of the first pack, since updated is a separate CatalogData.
  // The asset grew from 3000 to 4000 bytes, so the bundle must be larger.
  EXPECT_GT(updated.entries[1].size, foundry->size);

  // The game reads the result as installed content.
  HttpClient client;
  // client is declared first so that it outlives the catalogue that was handed its address.
  ContentCatalog catalog({dir_.path() / "cache", &client});
  ContentOperationPtr load = catalog.LoadCatalog("file://" + (out_ / "catalog.json").string());
  // PumpUntil drives the client, while the catalogue is pumped inside the condition; the load
  // needs both to move forward.
  ASSERT_TRUE(testing::PumpUntil(client, [&] {
    catalog.Pump();
    return load->IsDone();
  }));
  ASSERT_EQ(load->Status(), AsyncOperationStatus::Succeeded) << load->Error();
  ContentOperationPtr op = catalog.DownloadDependencies("Environments/Foundry");
  ASSERT_TRUE(testing::PumpUntil(client, [&] {
    catalog.Pump();
    return op->IsDone();
  }));
  EXPECT_EQ(op->Status(), AsyncOperationStatus::Succeeded) << op->Error();
  auto bundle = catalog.OpenBundle("Environments/Foundry");
  ASSERT_NE(bundle, nullptr);
  std::string pipe;
  EXPECT_TRUE(bundle->LoadAssetBytes("models/pipe.glb", pipe));
  EXPECT_EQ(pipe, std::string(4000, 'h'));
}

TEST_F(ContentPackToolTest, VerifyAndAddRefuseWhatWouldFailAtRunTime) {
  ASSERT_EQ(Pack("shared", "shared.skb", "--key Shared/Patches").status, 0);
  ASSERT_EQ(Pack("foundry", "env_foundry.skb", "--key Environments/Foundry --dep Shared/Patches").status, 0);

  struct Case {
    const char* what;
    std::string arguments;
    int status;
    const char* message;
  };
  dir_.Write("elsewhere/x.skb", "");
  // Status 2 goes with a command line the tool cannot interpret and prints the usage text; status
  // 1 goes with a well-formed command whose files or keys are refused.
  const Case cases[] = {
      {"no arguments", "", 2, "usage"},
      {"unknown command", "unpack x", 2, "usage"},
      {"dangling option", "add " + Quote(out_ / "catalog.json") + " K " + Quote(out_ / "shared.skb") + " --scene", 2,
       "usage"},
      {"bundle outside the catalogue folder",
       "add " + Quote(out_ / "catalog.json") + " K " + Quote(dir_.path() / "elsewhere/x.skb"), 1,
       "must be in the catalogue's folder"},
      {"scene not in the bundle",
       "add " + Quote(out_ / "catalog.json") + " K " + Quote(out_ / "shared.skb") + " --scene nope.json", 1,
       "has no asset \"nope.json\""},
      {"self dependency",
       "add " + Quote(out_ / "catalog.json") + " K " + Quote(out_ / "shared.skb") + " --dep K", 1,
       "cannot be a dependency"},
      {"not a bundle", "list " + Quote(out_ / "catalog.json"), 1, "is not a valid bundle"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ToolRun run = RunTool(c.arguments);
    EXPECT_EQ(run.status, c.status) << run.output;
    EXPECT_NE(run.output.find(c.message), std::string::npos) << run.output;
  }
  EXPECT_EQ(ReadCatalog().entries.size(), 2u);  // refused adds changed nothing

  // A bundle changed after packing, and a dependency that no longer exists.
  {
    // Opening for both in and out keeps the existing contents. Overwriting just the last byte
    // leaves the size as it was, so only the SHA-256 can reveal the change.
    std::fstream f(out_ / "shared.skb", std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(-1, std::ios::end);
    f.put('!');
  }
  // add accepts a dependency the catalogue does not hold, here Gone; it is verify that reports it.
  // The same bundle file may also be listed under a second key.
  ASSERT_EQ(RunTool("add " + Quote(out_ / "catalog.json") + " Environments/Vault " + Quote(out_ / "env_foundry.skb") +
                    " --dep Gone").status, 0);
  ToolRun verify = RunTool("verify " + Quote(out_ / "catalog.json"));
  // One run has to report both problems: the altered bundle must not stop verify before it reaches
  // the unknown dependency.
  EXPECT_EQ(verify.status, 1);
  EXPECT_NE(verify.output.find("\"Shared/Patches\": shared.skb does not match its size and SHA-256"),
            std::string::npos) << verify.output;
  EXPECT_NE(verify.output.find("\"Environments/Vault\" depends on unknown \"Gone\""), std::string::npos);
}

}  // namespace
}  // namespace sky

#endif  // SKY_CONTENTPACK
