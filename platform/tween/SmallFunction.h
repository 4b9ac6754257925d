// A move-only callable that keeps small captures inside itself, so storing a tween callback costs no heap
// allocation. Captures larger than the buffer still work; they go to the heap, which the allocation benchmark
// would show.
#pragma once

#include <cstddef>
#include <new>
#include <type_traits>
#include <utility>

namespace sky {

// Room for six pointers: `this`, a couple of component pointers and a float or two cover the game's callbacks.
inline constexpr std::size_t kSmallFunctionCapacity = 48;

template <class Signature, std::size_t Capacity = kSmallFunctionCapacity>
class SmallFunction;

template <class R, class... Args, std::size_t Capacity>
class SmallFunction<R(Args...), Capacity> {
 public:
  SmallFunction() = default;
  SmallFunction(std::nullptr_t) {}

  template <class F, class D = std::decay_t<F>,
            class = std::enable_if_t<!std::is_same_v<D, SmallFunction> && std::is_invocable_r_v<R, D&, Args...>>>
  SmallFunction(F&& f) {
    Assign<D>(std::forward<F>(f));
  }

  SmallFunction(SmallFunction&& other) noexcept { MoveFrom(other); }
  SmallFunction& operator=(SmallFunction&& other) noexcept {
    if (this != &other) {
      Reset();
      MoveFrom(other);
    }
    return *this;
  }
  SmallFunction& operator=(std::nullptr_t) {
    Reset();
    return *this;
  }
  template <class F, class D = std::decay_t<F>,
            class = std::enable_if_t<!std::is_same_v<D, SmallFunction> && std::is_invocable_r_v<R, D&, Args...>>>
  SmallFunction& operator=(F&& f) {
    Reset();
    Assign<D>(std::forward<F>(f));
    return *this;
  }
  SmallFunction(const SmallFunction&) = delete;
  SmallFunction& operator=(const SmallFunction&) = delete;
  ~SmallFunction() { Reset(); }

  explicit operator bool() const { return invoke_ != nullptr; }

  R operator()(Args... args) const { return invoke_(const_cast<void*>(static_cast<const void*>(buffer_)), std::forward<Args>(args)...); }

  void Reset() {
    if (manage_) manage_(Op::Destroy, buffer_, nullptr);
    invoke_ = nullptr;
    manage_ = nullptr;
  }

  // Whether the callable lives in the inline buffer (true) or on the heap; empty counts as inline.
  bool IsInline() const { return manage_ == nullptr || !manage_(Op::IsHeap, nullptr, nullptr); }

  template <class F>
  static constexpr bool FitsInline() {
    return sizeof(F) <= Capacity && alignof(F) <= alignof(std::max_align_t) &&
           std::is_nothrow_move_constructible_v<F>;
  }

 private:
  enum class Op { Destroy, Move, IsHeap };
  using Invoke = R (*)(void*, Args&&...);
  // Returns true for IsHeap when the callable is on the heap; the other operations return false.
  using Manage = bool (*)(Op, void* self, void* from);

  template <class D, class F>
  void Assign(F&& f) {
    if constexpr (std::is_pointer_v<D> || std::is_member_pointer_v<D>) {
      if (f == nullptr) return;
    }
    if constexpr (FitsInline<D>()) {
      ::new (static_cast<void*>(buffer_)) D(std::forward<F>(f));
      invoke_ = [](void* b, Args&&... a) -> R { return (*std::launder(static_cast<D*>(b)))(std::forward<Args>(a)...); };
      manage_ = [](Op op, void* self, void* from) {
        if (op == Op::Destroy) {
          std::launder(static_cast<D*>(self))->~D();
        } else if (op == Op::Move) {
          D* src = std::launder(static_cast<D*>(from));
          ::new (self) D(std::move(*src));
          src->~D();
        }
        return false;
      };
    } else {
      D* p = new D(std::forward<F>(f));
      ::new (static_cast<void*>(buffer_)) D*(p);
      invoke_ = [](void* b, Args&&... a) -> R { return (**static_cast<D**>(b))(std::forward<Args>(a)...); };
      manage_ = [](Op op, void* self, void* from) {
        if (op == Op::Destroy) {
          delete *static_cast<D**>(self);
        } else if (op == Op::Move) {
          *static_cast<D**>(self) = *static_cast<D**>(from);
        }
        return op == Op::IsHeap;
      };
    }
  }

  void MoveFrom(SmallFunction& other) {
    if (!other.invoke_) return;
    other.manage_(Op::Move, buffer_, other.buffer_);
    invoke_ = other.invoke_;
    manage_ = other.manage_;
    other.invoke_ = nullptr;
    other.manage_ = nullptr;
  }

  alignas(std::max_align_t) unsigned char buffer_[Capacity];
  Invoke invoke_ = nullptr;
  Manage manage_ = nullptr;
};

}  // namespace sky
