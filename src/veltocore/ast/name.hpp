// A name that the program looks up at run time (variable, routine, label, constant, parameter,
// namespace, type), stored upper-cased with its hash computed once at build time so that
// lookups neither rehash nor allocate.
//
// The interpreter numbers every distinct name text it meets once per process and remembers the
// number in the name itself (`cached_id`), so resolving a tree name to a variable or a routine is
// an array index. The slot is the tree's only mutable part: an atomic that goes from 0 (not yet
// numbered) to the number of its text, the same for every thread, so racing writers agree.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

namespace velto::ast {

class Name {
  public:
    Name() : hash_(std::hash<std::string_view>{}(std::string_view{})) {}
    // `text` must already be upper-cased; the builders do that.
    explicit Name(std::string text)
        : text_(std::move(text)), hash_(std::hash<std::string_view>{}(text_)) {}
    Name(const Name& other) : text_(other.text_), hash_(other.hash_), id_(other.cached_id()) {}
    Name(Name&& other) noexcept
        : text_(std::move(other.text_)), hash_(other.hash_), id_(other.cached_id()) {
        other.hash_ = std::hash<std::string_view>{}(std::string_view{});
        other.id_.store(0, std::memory_order_relaxed);
    }
    Name& operator=(const Name& other) {
        if (this != &other) {
            text_ = other.text_;
            hash_ = other.hash_;
            id_.store(other.cached_id(), std::memory_order_relaxed);
        }
        return *this;
    }
    Name& operator=(Name&& other) noexcept {
        if (this != &other) {
            text_ = std::move(other.text_);
            hash_ = other.hash_;
            id_.store(other.cached_id(), std::memory_order_relaxed);
            other.hash_ = std::hash<std::string_view>{}(std::string_view{});
            other.id_.store(0, std::memory_order_relaxed);
        }
        return *this;
    }

    [[nodiscard]] const std::string& text() const { return text_; }
    [[nodiscard]] std::string_view view() const { return text_; }
    // Equal to std::hash<std::string_view> of the text, so transparent hash tables keyed by
    // text can take it instead of hashing again.
    [[nodiscard]] std::size_t hash() const { return hash_; }
    [[nodiscard]] bool empty() const { return text_.empty(); }

    // The process-wide number of the text once the interpreter gave it one, else 0.
    [[nodiscard]] std::uint32_t cached_id() const noexcept {
        return id_.load(std::memory_order_relaxed);
    }
    void cache_id(std::uint32_t id) const noexcept { id_.store(id, std::memory_order_relaxed); }

    // Two numbered names are equal exactly when their numbers are (one number per text), which
    // spares the texts' comparison on the walker's paths that compare a statement's names.
    friend bool operator==(const Name& a, const Name& b) {
        const std::uint32_t a_id = a.cached_id();
        const std::uint32_t b_id = b.cached_id();
        if (a_id != 0 && b_id != 0) return a_id == b_id;
        return a.hash_ == b.hash_ && a.text_ == b.text_;
    }
    friend bool operator==(const Name& a, std::string_view b) { return a.text_ == b; }

  private:
    std::string text_;
    std::size_t hash_;
    mutable std::atomic<std::uint32_t> id_{0};
};

// A Name kept on the heap, for records that carry a derived name they rarely need, so that the
// record stays small; empty (and allocation-free) when it holds no text. Reads like a Name.
class BoxedName {
  public:
    BoxedName() = default;
    BoxedName(Name name)
        : name_(name.empty() ? nullptr : std::make_unique<Name>(std::move(name))) {}
    BoxedName(const BoxedName& other)
        : name_(other.name_ ? std::make_unique<Name>(*other.name_) : nullptr) {}
    BoxedName(BoxedName&&) noexcept = default;
    BoxedName& operator=(const BoxedName& other) {
        if (this != &other) name_ = other.name_ ? std::make_unique<Name>(*other.name_) : nullptr;
        return *this;
    }
    BoxedName& operator=(BoxedName&&) noexcept = default;

    [[nodiscard]] const Name& get() const noexcept { return name_ ? *name_ : empty_name(); }
    operator const Name&() const noexcept { return get(); }
    [[nodiscard]] const std::string& text() const { return get().text(); }
    [[nodiscard]] std::string_view view() const { return get().view(); }
    [[nodiscard]] std::size_t hash() const { return get().hash(); }
    [[nodiscard]] bool empty() const noexcept { return !name_; }

  private:
    static const Name& empty_name() noexcept {
        static const Name empty;
        return empty;
    }
    std::unique_ptr<Name> name_;
};

}  // namespace velto::ast
