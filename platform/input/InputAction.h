// An input action: a named thing the player does ("Move", "Shoot"), fed by the bindings of its map. It reads as a
// value at any time and reports phase changes through its started / performed / canceled callbacks.
//   Value:       disambiguates between controls (the most actuated one drives); started when a control leaves
//                rest, performed on every change, cancelled when back at rest.
//   Button:      started on any actuation, performed once the press point is crossed, cancelled on release.
//   PassThrough: performed on every change of any bound control, no disambiguation; cancelled only on disable.
// Interactions (Press, Tap, Hold) replace the default behaviour of the bindings they sit on.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/input/InputCallbackList.h"
#include "platform/input/InputComposite.h"
#include "platform/input/InputInteraction.h"
#include "platform/input/InputProcessor.h"
#include "platform/input/InputValue.h"

namespace sky {

class InputActionMap;
class InputControl;
class InputDevice;
class InputSystem;
struct InputBinding;

enum class InputActionType : uint8_t { Value = 0, Button = 1, PassThrough = 2 };
enum class InputActionPhase : uint8_t { Disabled = 0, Waiting, Started, Performed, Canceled };

const char* InputActionTypeName(InputActionType type);
const char* InputActionPhaseName(InputActionPhase phase);

// What an action is made of; designated initialisers keep call sites readable.
struct InputActionSetup {
  std::string name;
  InputActionType type = InputActionType::Value;
  std::string expectedControlType;  // "Vector2", "Button", "Digital"...; empty accepts any control
  std::string interactions;
  std::string processors;
  std::string id;
  bool initialStateCheck = false;
};

class InputAction {
 public:
  // What a callback receives: a snapshot of the action at the moment of the phase change.
  class CallbackContext {
   public:
    InputAction& action() const { return *action_; }
    InputActionPhase phase() const { return phase_; }
    bool started() const { return phase_ == InputActionPhase::Started; }
    bool performed() const { return phase_ == InputActionPhase::Performed; }
    bool canceled() const { return phase_ == InputActionPhase::Canceled; }
    double time() const { return time_; }
    double startTime() const { return startTime_; }
    double duration() const { return time_ - startTime_; }
    // The control that caused the change (nullptr on a cancel from disabling).
    InputControl* control() const { return control_; }
    InputInteractionKind interaction() const { return interaction_; }
    const InputValue& value() const { return value_; }
    template <class T>
    T ReadValue() const {
      T out{};
      if (!value_.TryGet(out)) action_->ReportTypeMismatch(InputValueTypeOf<T>(), value_, control_);
      return out;
    }
    bool ReadValueAsButton() const;

   private:
    friend class InputAction;
    InputAction* action_ = nullptr;
    InputControl* control_ = nullptr;
    double time_ = 0.0;
    double startTime_ = 0.0;
    InputValue value_;
    InputActionPhase phase_ = InputActionPhase::Waiting;
    InputInteractionKind interaction_ = InputInteractionKind::None;
  };

  using Event = InputCallbackList<const CallbackContext&>;

  InputAction(const InputAction&) = delete;
  InputAction& operator=(const InputAction&) = delete;
  ~InputAction();

  const std::string& name() const { return name_; }
  const std::string& id() const { return id_; }
  // "Player/Move".
  std::string fullName() const;
  InputActionType type() const { return type_; }
  const std::string& expectedControlType() const { return expectedControlType_; }
  const std::string& interactions() const { return interactionsText_; }
  const std::string& processors() const { return processorsText_; }
  bool wantsInitialStateCheck() const { return initialStateCheck_; }
  InputActionMap& actionMap() const { return *map_; }

  // Enabling is idempotent. An initial-state check (when wanted) runs at the next input update, so a control
  // already held at that point counts as a fresh actuation. Disabling an action in progress cancels it at once.
  void Enable();
  void Disable();
  bool enabled() const { return enabled_; }
  InputActionPhase phase() const { return phase_; }

  // The value of the control that drives the action; the default (zero) while disabled or at rest.
  InputValue value() const;
  template <class T>
  T ReadValue() const {
    T out{};
    InputValue v = value();
    if (!v.TryGet(out) && driver_ >= 0) ReportTypeMismatch(InputValueTypeOf<T>(), v, activeControl());
    return out;
  }
  float GetControlMagnitude() const;
  InputControl* activeControl() const;

  // Press state from the strongest bound control, with the press point and release threshold; independent of
  // the phase, so it also works for value and pass-through actions.
  bool IsPressed() const;
  bool IsInProgress() const { return phase_ == InputActionPhase::Started || phase_ == InputActionPhase::Performed; }
  bool WasPressedThisFrame() const;
  bool WasReleasedThisFrame() const;
  bool WasPerformedThisFrame() const;
  // Performed at least once in the current input update.
  bool triggered() const { return WasPerformedThisFrame(); }

  // Bindings of this action in its map (composite parts included), and the controls they resolved to. Both
  // allocate: for set-up and tools, not for every frame.
  std::vector<const InputBinding*> bindings() const;
  std::vector<InputControl*> controls() const;

  Event started;
  Event performed;
  Event canceled;

 private:
  friend class InputActionMap;
  friend class InputActionAsset;

  struct Part {
    int slot = 0;
    int bindingIndex = 0;
    InputControl* control = nullptr;
  };
  // One resolved binding: a control, or a composite with its part controls.
  struct Entry {
    int bindingIndex = -1;
    InputControl* control = nullptr;
    bool composite = false;
    InputCompositeDef compositeDef;
    std::vector<Part> parts;
    std::vector<InputInteractionState> interactions;
    InputValue value;
    float actuation = 0.0f;
    InputControl* activeControl = nullptr;
    bool pendingCheck = false;  // initial-state check due at the next update
    bool Uses(const InputDevice& device) const;
  };

  InputAction(InputActionMap& map, const InputActionSetup& setup);

  InputSystem* system() const;
  uint64_t CurrentUpdate() const;
  float PressPoint() const;
  bool Accepts(InputValueType type) const;
  bool BindingTargetsMe(const InputBinding& binding) const;
  void Rebuild(const std::vector<InputDevice*>& devices);
  void ComputeEntryValue(Entry& entry) const;
  void RefreshEntries();
  void OnDeviceChanged(const InputDevice& device, double time);
  void RunInitialCheck(double time);
  void RunTimeouts(double time);
  void HandleEntryChange(int index, double time);
  void ProcessDefault(int index, double time);
  void ApplySteps(int entry, int interaction, const InputInteractionState::Steps& steps, double time);
  void UpdatePressState();
  // Sets the phase and fires the matching callbacks. False when a callback disabled, re-enabled or rebuilt the
  // action, in which case the caller must stop: its view of the state is stale.
  bool Emit(InputActionPhase phase, int entry, double time);
  bool Cancel(int entry, double time);
  void ResetState();
  void ReportTypeMismatch(InputValueType wanted, const InputValue& got, const InputControl* control) const;

  InputActionMap* map_ = nullptr;
  std::string name_;
  std::string id_;
  std::string expectedControlType_;
  std::string interactionsText_;
  std::string processorsText_;
  InputActionType type_ = InputActionType::Value;
  bool initialStateCheck_ = false;
  std::optional<InputValueType> expectedValueType_;
  std::vector<InputInteractionDef> interactionDefs_;
  std::vector<InputProcessor> processorList_;

  std::vector<Entry> entries_;
  bool enabled_ = false;
  bool pendingInitialCheck_ = false;
  bool pressed_ = false;
  InputActionPhase phase_ = InputActionPhase::Disabled;
  int driver_ = -1;
  int driverInteraction_ = -1;
  double startTime_ = 0.0;
  uint64_t epoch_ = 0;  // bumps on enable, disable and rebuild, so callers notice changes made by callbacks
  static constexpr uint64_t kNever = ~uint64_t{0};
  uint64_t pressedUpdate_ = kNever;
  uint64_t releasedUpdate_ = kNever;
  uint64_t performedUpdate_ = kNever;
  mutable bool typeErrorLogged_ = false;
};

// Maps an expected control type name to the value type its controls carry; nullopt for "" (any) and for names
// this system does not know (the caller decides whether that deserves a warning).
std::optional<InputValueType> ExpectedControlValueType(std::string_view expectedControlType, bool* known = nullptr);

}  // namespace sky
