// An action map: a named set of actions and the bindings that feed them ("Player", "UI"). Maps are enabled and
// disabled as a whole, and can narrow their bindings with their own binding mask and device list.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/input/InputAction.h"
#include "platform/input/InputBinding.h"
#include "platform/input/InputControlPath.h"

namespace sky {

class InputActionAsset;

class InputActionMap {
 public:
  // Adds the parts of a composite binding right after it: map.AddCompositeBinding("Move", "2DVector")
  //   .With("up", "<Keyboard>/w").With("down", "<Keyboard>/s")...
  class CompositeBuilder {
   public:
    CompositeBuilder& With(std::string_view part, std::string_view path, std::string_view groups = {},
                           std::string_view processors = {});
    int index() const { return compositeIndex_; }

   private:
    friend class InputActionMap;
    CompositeBuilder(InputActionMap& map, int index) : map_(&map), compositeIndex_(index) {}
    InputActionMap* map_;
    int compositeIndex_;
  };

  InputActionMap(const InputActionMap&) = delete;
  InputActionMap& operator=(const InputActionMap&) = delete;
  ~InputActionMap();

  const std::string& name() const { return name_; }
  const std::string& id() const { return id_; }
  InputActionAsset& asset() const { return *asset_; }

  // Returns the existing action when the name is taken (and logs it).
  InputAction& AddAction(const InputActionSetup& setup);
  const std::vector<InputAction*>& actions() const { return actionList_; }
  InputAction* FindAction(std::string_view nameOrId) const;

  // Adds a binding and returns its index. A binding that does not parse is kept (so indices stay put) but never
  // resolves; the reason is logged.
  int AddBinding(const InputBinding& binding);
  int AddBinding(std::string_view path, std::string_view action, std::string_view groups = {});
  CompositeBuilder AddCompositeBinding(std::string_view action, std::string_view composite,
                                       std::string_view name = {}, std::string_view interactions = {});
  const std::vector<InputBinding>& bindings() const { return bindings_; }
  // Index of the binding with this id in the map, or -1.
  int FindBindingIndex(std::string_view bindingId) const;

  // Remapping: the binding at `index` resolves to `path` instead of its authored path (composite bindings
  // themselves cannot be overridden; their parts can). False, with the reason logged, for an index out of
  // range, a composite, or a path that does not parse; the binding is then left as it was.
  bool ApplyBindingOverride(int index, std::string_view path);
  void RemoveBindingOverride(int index);
  void RemoveAllBindingOverrides();

  void Enable();
  void Disable();
  // True while any of its actions is enabled.
  bool enabled() const;

  const std::optional<InputBinding>& bindingMask() const { return bindingMask_; }
  void SetBindingMask(std::optional<InputBinding> mask);
  // When set, only controls of these devices are bound (instead of the asset's list or every device).
  std::optional<std::vector<InputDevice*>> devices() const;
  void SetDevices(std::optional<std::vector<InputDevice*>> devices);

  // Parses what a binding needs at run time. Also used by the definition loader to report problems per field.
  struct BindingInfo {
    bool valid = false;
    InputControlPath path;
    std::vector<InputInteractionDef> interactions;
    std::vector<InputProcessor> processors;
    InputCompositeDef composite;
    int partIndex = -1;       // for parts: slot in the composite
    int compositeIndex = -1;  // for parts: index of the composite binding
  };
  const BindingInfo& bindingInfo(int index) const { return info_[index]; }
  // `previous` is the binding before this one (parts need a composite or another part before them).
  static bool ParseBinding(const InputBinding& binding, const InputBinding* previous,
                           const BindingInfo* previousInfo, int previousIndex, BindingInfo& out, std::string& field,
                           std::string& error);

 private:
  friend class InputActionAsset;
  friend class InputAction;

  InputActionMap(InputActionAsset& asset, std::string_view name, std::string_view id);
  const BindingInfo& info(int index) const { return info_[index]; }
  bool PassesMasks(const InputBinding& binding) const;

  InputActionAsset* asset_;
  std::string name_;
  std::string id_;
  std::vector<std::unique_ptr<InputAction>> actions_;
  std::vector<InputAction*> actionList_;
  std::vector<InputBinding> bindings_;
  std::vector<BindingInfo> info_;
  std::optional<InputBinding> bindingMask_;
  std::optional<std::vector<int>> deviceIds_;
};

}  // namespace sky
