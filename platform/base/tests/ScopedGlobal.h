#pragma once
// Test helpers: a global set for the scope of a test and put back afterwards, also when an
// assertion ends the test early.
#include <algorithm>
#include <cstddef>
#include <functional>
#include <iterator>
#include <utility>

template <class T> class ScopedGlobal {
  public:
    ScopedGlobal(T& global, T value) : global_(global), saved_(std::move(global)) {
        global_ = std::move(value);
    }
    explicit ScopedGlobal(T& global) : global_(global), saved_(global) {}
    ~ScopedGlobal() { global_ = std::move(saved_); }
    ScopedGlobal(const ScopedGlobal&) = delete;
    ScopedGlobal& operator=(const ScopedGlobal&) = delete;

  private:
    T& global_;
    T saved_;
};

// A global table: saved whole, restored whole.
template <class T, std::size_t N> class ScopedGlobal<T[N]> {
  public:
    explicit ScopedGlobal(T (&global)[N]) : global_(global) {
        std::copy(std::begin(global), std::end(global), saved_);
    }
    ~ScopedGlobal() { std::copy(std::begin(saved_), std::end(saved_), global_); }
    ScopedGlobal(const ScopedGlobal&) = delete;
    ScopedGlobal& operator=(const ScopedGlobal&) = delete;

  private:
    T (&global_)[N];
    T saved_[N];
};

// Runs a function when the scope ends (for state set through a setter without a getter).
class ScopeExit {
  public:
    explicit ScopeExit(std::function<void()> f) : f_(std::move(f)) {}
    ~ScopeExit() {
        if (f_) f_();
    }
    ScopeExit(const ScopeExit&) = delete;
    ScopeExit& operator=(const ScopeExit&) = delete;

  private:
    std::function<void()> f_;
};
