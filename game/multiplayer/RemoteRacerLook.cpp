/*
 * Swaps materials on the renderers of an avatar that this device does not own, once, at Start. An
 * object without a network view is left alone too.
 */
#include "game/multiplayer/RemoteRacerLook.h"

#include <fmt/format.h>

#include "platform/realtime/NetworkView.h"
#include "platform/render/Material.h"
#include "platform/render/Renderer.h"

namespace skyvane {

namespace {
// Lets a full resource path match a bare name: \"materials/avatar_suit_base\" and
// \"avatar_suit_base\" both give \"avatar_suit_base\".
std::string_view LastPart(std::string_view name) {
  const size_t slash = name.rfind('/');
  return slash == std::string_view::npos ? name : name.substr(slash + 1);
}
}  // namespace

void RemoteRacerLook::Start() {
  const sky::NetworkView* view = GetComponent<sky::NetworkView>();
  if (!view || view->IsMine() || swaps.empty()) return;
  std::vector<std::shared_ptr<sky::Material>> wear;
  for (const MaterialSwap& swap : swaps) {
    auto m = sky::Resources::Load<sky::Material>(swap.to);
    if (!m) sky::Log::Warning(fmt::format("RemoteRacerLook: there is no material '{}'", swap.to));
    // A failed load is kept as a null entry, so that wear[i] still belongs to swaps[i].
    wear.push_back(std::move(m));
  }
  for (sky::Renderer* r : gameObject()->GetComponentsInChildren<sky::Renderer>(true)) {
    std::vector<sky::MaterialPtr> materials = r->sharedMaterials();
    bool changed = false;
    for (sky::MaterialPtr& m : materials) {
      for (size_t i = 0; m && i < swaps.size(); ++i) {
        if (wear[i] && LastPart(m->name()) == LastPart(swaps[i].from)) {
          m = wear[i];
          changed = true;
          // Stopping at the first match keeps a later swap from replacing the material just put
          // on.
          break;
        }
      }
    }
    if (changed) r->set_sharedMaterials(std::move(materials));
  }
}

}  // namespace skyvane
