// A growable array of trivially copyable records for the parser's hot paths: pushes and
// truncations are inline and never construct or destroy anything.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <type_traits>

namespace velto::core {

template <class T>
class FlatStack {
    // Growth moves the elements as raw bytes with realloc, append copies them with memcpy, and the
    // destructor frees them without destroying any.
    static_assert(std::is_trivially_copyable_v<T>);

  public:
    FlatStack() = default;
    // The stack owns its malloc block; a memberwise copy would free it twice.
    FlatStack(const FlatStack&) = delete;
    FlatStack& operator=(const FlatStack&) = delete;
    ~FlatStack() { std::free(data_); }

    [[nodiscard]] std::size_t size() const { return size_; }
    [[nodiscard]] bool empty() const { return size_ == 0; }
    [[nodiscard]] std::size_t capacity() const { return capacity_; }
    T* begin() { return data_; }
    T* end() { return data_ + size_; }
    const T* begin() const { return data_; }
    const T* end() const { return data_ + size_; }
    T& operator[](std::size_t i) { return data_[i]; }
    const T& operator[](std::size_t i) const { return data_[i]; }
    // Needs a non-empty stack: at size 0 the index would wrap around.
    T& back() { return data_[size_ - 1]; }
    const T& back() const { return data_[size_ - 1]; }

    void push_back(const T& value) {
        // Growing may move the array, so pointers, references and iterators taken earlier do not
        // survive a push.
        if (size_ == capacity_) grow(size_ + 1);
        data_[size_++] = value;
    }
    // Only ever shrinks.
    void truncate(std::size_t size) {
        if (size < size_) size_ = size;
    }
    void clear() { size_ = 0; }
    void reserve(std::size_t capacity) {
        if (capacity > capacity_) grow(capacity);
    }
    // Appends [first, last), which must not lie inside this stack.
    void append(const T* first, const T* last) {
        const auto count = static_cast<std::size_t>(last - first);
        // Two empty stacks may both have null data here, and memcpy must not be given null
        // pointers.
        if (count == 0) return;
        reserve(size_ + count);
        std::memcpy(data_ + size_, first, count * sizeof(T));
        size_ += count;
    }
    // Keeps the capacity for reuse. The range must lie outside this stack, as for append.
    void assign(const T* first, const T* last) {
        clear();
        append(first, last);
    }

  private:
    void grow(std::size_t wanted) {
        // Doubles from 16, so a first request for 40 goes 16, 32, 64 and allocates 64 records.
        std::size_t capacity = capacity_ ? capacity_ : 16;
        while (capacity < wanted) capacity *= 2;
        // A failed realloc leaves the old block valid, so data_ is replaced only after the check
        // and the throw leaves the stack unchanged.
        T* data = static_cast<T*>(std::realloc(data_, capacity * sizeof(T)));
        if (data == nullptr) throw std::bad_alloc();
        data_ = data;
        capacity_ = capacity;
    }

    // Null exactly while capacity_ is 0; size_ never exceeds capacity_.
    T* data_ = nullptr;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
};

}  // namespace velto::core
