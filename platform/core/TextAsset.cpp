/*
 * Registers a loader that turns .txt and .json files into assets holding their unparsed text.
 */
#include "platform/core/TextAsset.h"

#include "platform/core/Resources.h"

namespace sky {

void TextAsset::RegisterLoader() {
  Resources::RegisterLoader(typeid(TextAsset), {".txt", ".json"},
                            [](const std::string&, const std::string& path) -> std::shared_ptr<Asset> {
                              std::string text;
                              // A failed read gives nullptr, so callers never receive an asset
                              // with empty text in its place.
                              if (!Content::ReadText(path, text)) return nullptr;
                              auto asset = std::make_shared<TextAsset>();
                              asset->set_text(std::move(text));
                              return asset;
                            });
}

}  // namespace sky
