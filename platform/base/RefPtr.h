#pragma once
// Holds one reference to a reference-counted object (anything with AddRef and Release: the device
// objects of platform/gfx, the scene objects of platform/rm, the engine's frames and meshes) and
// releases it once, when the holder is reset, reassigned or destroyed.
//
// A holder reads like the pointer it holds (it converts to T*), so code that only uses an object
// passes plain pointers on. Taking ownership is always spelled out:
//   RefPtr<T>::Adopt(p)   takes over a reference the caller already holds (a new object, a Get... result);
//   RefPtr<T>::Retain(p)  adds a reference of its own;
//   Put()                 releases what is held and lends the slot to a Create.../Get...(T** out) call.
#include <cstddef>
#include <utility>

namespace platform {

template <class T>
class RefPtr {
  public:
    RefPtr() = default;
    RefPtr(std::nullptr_t) {}
    RefPtr(const RefPtr& other) : p_(other.p_) {
        if (p_) p_->AddRef();
    }
    RefPtr(RefPtr&& other) noexcept : p_(std::exchange(other.p_, nullptr)) {}
    template <class U>
    RefPtr(const RefPtr<U>& other) : p_(other.Get()) {
        if (p_) p_->AddRef();
    }
    template <class U>
    RefPtr(RefPtr<U>&& other) noexcept : p_(other.Detach()) {}
    ~RefPtr() { Reset(); }

    static RefPtr Adopt(T* p) {
        RefPtr r;
        r.p_ = p;
        return r;
    }
    static RefPtr Retain(T* p) {
        if (p) p->AddRef();
        return Adopt(p);
    }

    RefPtr& operator=(const RefPtr& other) {
        RefPtr(other).Swap(*this);
        return *this;
    }
    RefPtr& operator=(RefPtr&& other) noexcept {
        RefPtr(std::move(other)).Swap(*this);
        return *this;
    }
    RefPtr& operator=(std::nullptr_t) {
        Reset();
        return *this;
    }

    // Releases the reference held, if any.
    void Reset() {
        if (T* p = std::exchange(p_, nullptr)) p->Release();
    }
    // Hands the reference to the caller, who releases it.
    [[nodiscard]] T* Detach() { return std::exchange(p_, nullptr); }
    // For out-parameters: what is held is released first; the callee stores a reference it hands over.
    T** Put() {
        Reset();
        return &p_;
    }
    void Swap(RefPtr& other) noexcept { std::swap(p_, other.p_); }

    T* Get() const { return p_; }
    operator T*() const& { return p_; }
    // A temporary holder would release its object at once: keep it in a holder, or Detach it.
    operator T*() const&& = delete;
    T* operator->() const { return p_; }
    T& operator*() const { return *p_; }

  private:
    T* p_ = nullptr;
};

} // namespace platform
