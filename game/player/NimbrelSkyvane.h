// The game's input-actions definition, "Nimbrel Skyvane", with typed access: maps Player and UI, one accessor per
// action (controls.Player.Move), enable/disable of the whole and of each map, the binding mask, devices, the five
// control schemes, and callback interfaces with one handler per action. The definition's JSON
// (content/input/NimbrelSkyvane.inputactions) is compiled in; a test keeps this class and that file in step.
#pragma once

#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/input/InputActionAsset.h"

namespace skyvane {

class NimbrelSkyvane {
 private:
  // Declared first: the maps below are built from it.
  std::unique_ptr<sky::InputActionAsset> asset_;

 public:
  using CallbackContext = sky::InputAction::CallbackContext;

  struct IPlayerActions {
    virtual ~IPlayerActions() = default;
    virtual void OnMove(const CallbackContext& context) = 0;
    virtual void OnLook(const CallbackContext& context) = 0;
    virtual void OnJump(const CallbackContext& context) = 0;
    virtual void OnShoot(const CallbackContext& context) = 0;
    virtual void OnPunch(const CallbackContext& context) = 0;
  };

  struct IUIActions {
    virtual ~IUIActions() = default;
    virtual void OnNavigate(const CallbackContext& context) = 0;
    virtual void OnSubmit(const CallbackContext& context) = 0;
    virtual void OnCancel(const CallbackContext& context) = 0;
    virtual void OnPoint(const CallbackContext& context) = 0;
    virtual void OnClick(const CallbackContext& context) = 0;
    virtual void OnScrollWheel(const CallbackContext& context) = 0;
    virtual void OnMiddleClick(const CallbackContext& context) = 0;
    virtual void OnRightClick(const CallbackContext& context) = 0;
    virtual void OnTrackedDevicePosition(const CallbackContext& context) = 0;
    virtual void OnTrackedDeviceOrientation(const CallbackContext& context) = 0;
    virtual void OnMouse(const CallbackContext& context) = 0;
  };

  // Registers an interface's handlers for started, performed and canceled of every action of a map; the
  // interface must be removed before it is destroyed.
  template <class Interface, int N>
  class CallbackRegistry {
   public:
    struct Binding {
      sky::InputAction* action;
      void (Interface::*handler)(const CallbackContext&);
    };
    bool Add(Interface* target, const Binding (&bindings)[N]);
    bool Remove(Interface* target);
    std::vector<Interface*> targets() const;

   private:
    struct Entry {
      Interface* target;
      sky::InputAction* actions[N];
      sky::InputAction::Event::Id ids[N][3];
    };
    std::vector<Entry> entries_;
  };

  class PlayerActions {
   public:
    sky::InputAction& Move;
    sky::InputAction& Look;
    sky::InputAction& Jump;
    sky::InputAction& Shoot;
    sky::InputAction& Punch;

    sky::InputActionMap& Get() const { return *map_; }
    void Enable() { map_->Enable(); }
    void Disable() { map_->Disable(); }
    bool enabled() const { return map_->enabled(); }
    void AddCallbacks(IPlayerActions* instance);
    void RemoveCallbacks(IPlayerActions* instance);
    // Replaces every registered interface with `instance` (none when nullptr).
    void SetCallbacks(IPlayerActions* instance);

   private:
    friend class NimbrelSkyvane;
    explicit PlayerActions(NimbrelSkyvane& owner);
    sky::InputActionMap* map_;
    CallbackRegistry<IPlayerActions, 5> callbacks_;
  };

  class UIActions {
   public:
    sky::InputAction& Navigate;
    sky::InputAction& Submit;
    sky::InputAction& Cancel;
    sky::InputAction& Point;
    sky::InputAction& Click;
    sky::InputAction& ScrollWheel;
    sky::InputAction& MiddleClick;
    sky::InputAction& RightClick;
    sky::InputAction& TrackedDevicePosition;
    sky::InputAction& TrackedDeviceOrientation;
    sky::InputAction& Mouse;

    sky::InputActionMap& Get() const { return *map_; }
    void Enable() { map_->Enable(); }
    void Disable() { map_->Disable(); }
    bool enabled() const { return map_->enabled(); }
    void AddCallbacks(IUIActions* instance);
    void RemoveCallbacks(IUIActions* instance);
    void SetCallbacks(IUIActions* instance);

   private:
    friend class NimbrelSkyvane;
    explicit UIActions(NimbrelSkyvane& owner);
    sky::InputActionMap* map_;
    CallbackRegistry<IUIActions, 11> callbacks_;
  };

  explicit NimbrelSkyvane(sky::InputSystem& system = sky::InputSystem::Main());
  ~NimbrelSkyvane();
  NimbrelSkyvane(const NimbrelSkyvane&) = delete;
  NimbrelSkyvane& operator=(const NimbrelSkyvane&) = delete;

  // The definition text this class is built from.
  static std::string_view DefinitionJson();

  sky::InputActionAsset& asset() const { return *asset_; }
  PlayerActions Player;
  UIActions UI;

  void Enable() { asset_->Enable(); }
  void Disable() { asset_->Disable(); }
  bool enabled() const { return asset_->enabled(); }
  sky::InputAction* FindAction(std::string_view nameOrPath) const { return asset_->FindAction(nameOrPath); }

  const std::optional<sky::InputBinding>& bindingMask() const { return asset_->bindingMask(); }
  void SetBindingMask(std::optional<sky::InputBinding> mask) { asset_->SetBindingMask(std::move(mask)); }
  std::optional<std::vector<sky::InputDevice*>> devices() const { return asset_->devices(); }
  void SetDevices(std::optional<std::vector<sky::InputDevice*>> devices) { asset_->SetDevices(std::move(devices)); }
  const std::vector<sky::InputControlScheme>& controlSchemes() const { return asset_->controlSchemes(); }

  const sky::InputControlScheme& KeyboardMouseScheme() const { return Scheme("Keyboard&Mouse"); }
  const sky::InputControlScheme& GamepadScheme() const { return Scheme("Gamepad"); }
  const sky::InputControlScheme& TouchScheme() const { return Scheme("Touch"); }
  const sky::InputControlScheme& JoystickScheme() const { return Scheme("Joystick"); }
  const sky::InputControlScheme& XRScheme() const { return Scheme("XR"); }

 private:
  // Finds what the typed accessors point at. Should the compiled-in definition ever lack one (only a broken build
  // could do that), the accessor gets an unbound action of that name instead of a dangling reference.
  sky::InputActionMap& RequireMap(std::string_view name);
  sky::InputAction& Require(sky::InputActionMap& map, std::string_view action, sky::InputActionType type);
  const sky::InputControlScheme& Scheme(std::string_view name) const;
};

}  // namespace skyvane
