// The payload records behind Value, and the inline parts of the handle templates. Included by
// value.hpp only.
#pragma once

#include <atomic>
#include <cstring>

namespace velto::core::detail {

// Text: its bytes follow the record in the same allocation. `ascii` (no byte above 127) lets
// character-counting builtins index by byte. A text is never changed while two values share it;
// the one holder of a text may append to it (Value::append_unshared), into the `capacity` bytes
// after the record.
struct TextRep : Counted {
    std::size_t size = 0;
    std::size_t capacity = 0;
    bool ascii = true;
    [[nodiscard]] const char* chars() const noexcept {
        return reinterpret_cast<const char*>(this + 1);
    }
    [[nodiscard]] char* chars() noexcept { return reinterpret_cast<char*>(this + 1); }
};

// A record with room for `capacity` bytes of text, holding none yet; its count is 1. Throws
// std::bad_alloc.
[[nodiscard]] TextRep* new_text_rep(std::size_t capacity);

struct RangeRep : Counted {
    Range value;
};
struct MutationRep : Counted {
    Mutation value;
};
struct CoordinateRep : Counted {
    Coordinate value;
};

struct ArrayStorage : Counted {
    mutable SharedLock lock{SharedLock::TurnGuarded{}};
    std::atomic<bool> poisoned{false};
    Array array;
};

struct ObjectStorage : Counted {
    mutable SharedLock lock{SharedLock::TurnGuarded{}};
    std::atomic<bool> poisoned{false};
    MemberList members;
};

// Object::insert with an upper-cased key whose hash is known, on the storage itself.
void store_member(ObjectStorage& storage, const HashedKey& upper_key, Value value);

// Row-major address of a cell, or none when out of range (a negative index reads as a huge
// unsigned one and is out of range too).
inline std::optional<std::size_t> cell_index(const Array& array,
                                             std::span<const std::int64_t> indices) {
    if (indices.size() != array.dimensions.size()) return std::nullopt;
    if (indices.size() == 1) {
        const auto index = static_cast<std::uint64_t>(indices[0]);
        if (index >= array.dimensions[0] || index >= array.data.size()) return std::nullopt;
        return static_cast<std::size_t>(index);
    }
    std::uint64_t position = 0;
    std::uint64_t stride = 1;
    for (std::size_t k = indices.size(); k-- > 0;) {
        const auto index = static_cast<std::uint64_t>(indices[k]);
        const std::uint64_t size = array.dimensions[k];
        if (index >= size) return std::nullopt;
        position += index * stride;
        stride *= size;
    }
    if (position >= array.data.size()) return std::nullopt;
    return static_cast<std::size_t>(position);
}

}  // namespace velto::core::detail

namespace velto::core {

inline Value Value::array_element(std::span<const std::int64_t> indices) const {
    const auto* storage = static_cast<const detail::ArrayStorage*>(p_);
    ReadGuard guard(storage->lock);
    if (storage->poisoned.load(std::memory_order_acquire)) return Value();
    const auto index = detail::cell_index(storage->array, indices);
    return index ? storage->array.data[*index] : Value();
}

[[gnu::always_inline]] inline bool Value::set_array_element(std::span<const std::int64_t> indices,
                                                            Value cell) const {
    auto* storage = static_cast<detail::ArrayStorage*>(p_);
    WriteGuard guard(storage->lock);
    if (storage->poisoned.load(std::memory_order_acquire)) return false;
    const auto index = detail::cell_index(storage->array, indices);
    if (!index) return false;
    // The old cell leaves in `cell`, which goes after the guard.
    storage->array.data[*index].swap(cell);
    return true;
}

inline const Value* Value::peek_element(std::span<const std::int64_t> indices) const noexcept {
    if (variables_locked()) [[unlikely]]
        return nullptr;
    return peek_element_unshared(indices);
}

inline const Value* Value::peek_element_unshared(
    std::span<const std::int64_t> indices) const noexcept {
    const auto* storage = static_cast<const detail::ArrayStorage*>(p_);
    if (storage->poisoned.load(std::memory_order_relaxed)) [[unlikely]]
        return nullptr;
    const auto index = detail::cell_index(storage->array, indices);
    return index ? &storage->array.data[*index] : nullptr;
}

inline bool Value::peek_cells_unshared(Value*& first, std::uint64_t& count) const noexcept {
    const auto* storage = static_cast<const detail::ArrayStorage*>(p_);
    if (storage->poisoned.load(std::memory_order_acquire)) [[unlikely]]
        return false;
    const Value* cells = nullptr;
    if (!storage->array.cells_of_one(cells, count)) return false;
    first = const_cast<Value*>(cells);  // the cells live in the storage, not in the handle
    return true;
}

inline const Value* Value::peek_member(const HashedKey& upper_key) const {
    if (variables_locked()) [[unlikely]]
        return nullptr;
    return peek_member_unshared(upper_key);
}

inline const Value* Value::peek_member_unshared(const HashedKey& upper_key) const {
    const auto* storage = static_cast<const detail::ObjectStorage*>(p_);
    if (storage->poisoned.load(std::memory_order_relaxed)) [[unlikely]]
        return nullptr;
    return storage->members.find(upper_key);
}

inline const Value* Value::peek_member_unshared_at(const HashedKey& upper_key,
                                                   std::uint32_t& hint) const {
    const auto* storage = static_cast<const detail::ObjectStorage*>(p_);
    if (storage->poisoned.load(std::memory_order_relaxed)) [[unlikely]]
        return nullptr;
    return storage->members.find_at(upper_key, hint);
}

inline bool Value::insert_member(const HashedKey& upper_key, Value member) const {
    if (kind_ != ValueKind::Object) return false;
    auto& storage = *static_cast<detail::ObjectStorage*>(p_);
    // Replacing a member that exists while no other thread can look needs no lock.
    if (!variables_locked() && !storage.poisoned.load(std::memory_order_relaxed)) [[likely]] {
        if (Value* slot = storage.members.find(upper_key)) {
            const Value old = std::exchange(*slot, std::move(member));
            return true;
        }
    }
    detail::store_member(storage, upper_key, std::move(member));
    return true;
}

inline bool Value::append_in_place(std::string_view tail, bool tail_ascii) noexcept {
    auto* rep = static_cast<detail::TextRep*>(p_);
    const std::size_t size = rep->size + tail.size();
    if (rep->refs.count() != 1 || size > rep->capacity) [[unlikely]]
        return append_grown(tail, tail_ascii);
    // Held by this value alone, so the tail is no part of its bytes.
    std::memcpy(rep->chars() + rep->size, tail.data(), tail.size());
    rep->size = size;
    rep->ascii = rep->ascii && tail_ascii;
    return true;
}

inline bool Value::replace_unshared(std::string_view text, bool ascii) noexcept {
    if (kind_ != ValueKind::String || p_->refs.count() != 1) return false;
    auto* rep = static_cast<detail::TextRep*>(p_);
    // A buffer far larger than the text is left to be freed rather than kept for it.
    if (text.size() > rep->capacity || (rep->capacity > 64 && text.size() < rep->capacity / 4))
        return false;
    std::memmove(rep->chars(), text.data(), text.size());
    rep->size = text.size();
    rep->ascii = ascii;
    return true;
}

inline std::string_view Value::as_text() const noexcept {
    const auto* rep = static_cast<const detail::TextRep*>(p_);
    return {rep->chars(), rep->size};
}
inline bool Value::text_is_ascii() const noexcept {
    return static_cast<const detail::TextRep*>(p_)->ascii;
}
inline const Range& Value::as_range() const noexcept {
    return static_cast<const detail::RangeRep*>(p_)->value;
}
inline const Mutation& Value::as_mutation() const noexcept {
    return static_cast<const detail::MutationRep*>(p_)->value;
}
inline const Coordinate& Value::as_coordinate() const noexcept {
    return static_cast<const detail::CoordinateRep*>(p_)->value;
}
inline ArrayRef Value::as_array() const noexcept {
    p_->refs.add();
    return ArrayRef(static_cast<detail::ArrayStorage*>(p_));
}
inline Object Value::as_object() const noexcept {
    p_->refs.add();
    return Object(static_cast<detail::ObjectStorage*>(p_));
}

inline ArrayRef::ArrayRef(const ArrayRef& other) noexcept : storage_(other.storage_) {
    if (storage_) storage_->refs.add();
}
inline ArrayRef::~ArrayRef() {
    if (storage_) detail::release_payload(ValueKind::Array, storage_);
}
inline bool ArrayRef::poisoned() const noexcept {
    return storage_->poisoned.load(std::memory_order_acquire);
}
inline void ArrayRef::poison() const noexcept {
    storage_->poisoned.store(true, std::memory_order_release);
}

template <typename F, typename R>
R ArrayRef::read(F&& f, R fallback) const {
    ReadGuard guard(storage_->lock);
    if (poisoned()) return fallback;
    return f(static_cast<const Array&>(storage_->array));
}

template <typename F>
bool ArrayRef::write(F&& f) const {
    WriteGuard guard(storage_->lock);
    if (poisoned()) return false;
    try {
        f(storage_->array);
    } catch (...) {
        poison();
        throw;
    }
    return true;
}

inline Object::Object(const Object& other) noexcept : storage_(other.storage_) {
    if (storage_) storage_->refs.add();
}
inline Object::~Object() {
    if (storage_) detail::release_payload(ValueKind::Object, storage_);
}
inline bool Object::poisoned() const noexcept {
    return storage_->poisoned.load(std::memory_order_acquire);
}
inline void Object::poison() const noexcept {
    storage_->poisoned.store(true, std::memory_order_release);
}

}  // namespace velto::core
