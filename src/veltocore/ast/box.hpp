// Owning boxes for the program tree: Box<T> holds exactly one T on the heap (recursive members),
// OptBox<T> holds zero or one (optional operands), both copying the whole value on copy.
#pragma once

#include <cstddef>
#include <optional>
#include <utility>

namespace velto::ast {

// Never null while in use; a moved-from box may only be destroyed or assigned to.
template <typename T>
class Box {
  public:
    Box() : ptr_(new T()) {}
    Box(T value) : ptr_(new T(std::move(value))) {}
    Box(const Box& other) : ptr_(new T(*other.ptr_)) {}
    Box(Box&& other) noexcept : ptr_(std::exchange(other.ptr_, nullptr)) {}
    Box& operator=(const Box& other) {
        if (this != &other) Box(other).swap(*this);
        return *this;
    }
    Box& operator=(Box&& other) noexcept {
        Box(std::move(other)).swap(*this);
        return *this;
    }
    ~Box() { delete ptr_; }

    void swap(Box& other) noexcept { std::swap(ptr_, other.ptr_); }

    [[nodiscard]] T& operator*() { return *ptr_; }
    [[nodiscard]] const T& operator*() const { return *ptr_; }
    [[nodiscard]] T* operator->() { return ptr_; }
    [[nodiscard]] const T* operator->() const { return ptr_; }
    [[nodiscard]] T& get() { return *ptr_; }
    [[nodiscard]] const T& get() const { return *ptr_; }

  private:
    T* ptr_;
};

// An optional value kept on the heap, so an absent operand costs one pointer in its record.
// Reads like std::optional: test it, then dereference it.
template <typename T>
class OptBox {
  public:
    OptBox() noexcept = default;
    OptBox(std::nullopt_t) noexcept {}
    OptBox(T value) : ptr_(new T(std::move(value))) {}
    OptBox(const OptBox& other) : ptr_(other.ptr_ ? new T(*other.ptr_) : nullptr) {}
    OptBox(OptBox&& other) noexcept : ptr_(std::exchange(other.ptr_, nullptr)) {}
    OptBox& operator=(const OptBox& other) {
        if (this != &other) OptBox(other).swap(*this);
        return *this;
    }
    OptBox& operator=(OptBox&& other) noexcept {
        OptBox(std::move(other)).swap(*this);
        return *this;
    }
    OptBox& operator=(std::nullopt_t) noexcept {
        reset();
        return *this;
    }
    ~OptBox() { delete ptr_; }

    void swap(OptBox& other) noexcept { std::swap(ptr_, other.ptr_); }
    void reset() noexcept {
        delete ptr_;
        ptr_ = nullptr;
    }
    template <typename... Args>
    T& emplace(Args&&... args) {
        T* fresh = new T(std::forward<Args>(args)...);
        delete ptr_;
        ptr_ = fresh;
        return *ptr_;
    }

    [[nodiscard]] bool has_value() const noexcept { return ptr_ != nullptr; }
    explicit operator bool() const noexcept { return ptr_ != nullptr; }
    [[nodiscard]] T& operator*() { return *ptr_; }
    [[nodiscard]] const T& operator*() const { return *ptr_; }
    [[nodiscard]] T* operator->() { return ptr_; }
    [[nodiscard]] const T* operator->() const { return ptr_; }

  private:
    T* ptr_ = nullptr;
};

}  // namespace velto::ast
