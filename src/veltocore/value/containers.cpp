// Shared arrays and objects: their operations, deep copy and equality.
//
// No operation here holds two storage locks at once: walks over nested storage (deep copy,
// equality, display) take a snapshot of one storage's cells under its lock and recurse after
// releasing it. So a storage compared with itself, or two threads walking A-in-B and B-in-A, can
// neither lock twice nor deadlock. Storages met again on the current path (a structure that
// contains itself) end the walk instead of recursing forever.
#include <algorithm>

#include "veltocore/value/value.hpp"

namespace velto::core {

namespace {

std::optional<std::size_t> linear_index(const Array& array, std::span<const std::int64_t> indices) {
    return detail::cell_index(array, indices);
}

// Members are stored and looked up under upper-case keys, so "name" and "NAME" reach the same
// member. A key that is already upper case is copied as it is, without the Unicode conversion.
std::string upper_key(std::string_view key) {
    return is_upper_name(key) ? std::string(key) : upper_name(key);
}

// Storages being copied on the current path, with their copies.
struct CopyPath {
    // Used as a stack: a storage is pushed before its cells are copied and popped after them. It
    // therefore holds the storages around the current value, not all those copied so far.
    std::vector<std::pair<const void*, Value>> entries;

    const Value* find(const void* identity) const {
        for (const auto& [original, copy] : entries)
            if (original == identity) return &copy;
        return nullptr;
    }
    // Runs before each push, so the path never grows past kMaxNestingDepth and the recursion is
    // bounded with it.
    void check_depth() const {
        if (entries.size() >= kMaxNestingDepth)
            throw ValueLimitError("Structure nested too deeply to copy (more than " +
                                  std::to_string(kMaxNestingDepth) + " levels)");
    }
};

Value deep_copy_in(const Value& value, CopyPath& path);

// Copies the cells first and fills the new storage at the end. An array A whose first cell is A
// itself becomes a B whose first cell is B, because the inner visit finds A on the path and
// returns its copy. The same array in two sibling cells gives two separate copies, since its entry
// is gone by the second visit.
Value deep_copy_array(const ArrayRef& source, const Value& source_value, CopyPath& path) {
    if (const Value* copy = path.find(source.identity())) return *copy;
    path.check_depth();
    Array cells = source.snapshot();
    // Tested after the snapshot, so a storage poisoned in the meantime is caught too. It copies as
    // an empty one-dimensional array.
    if (source.poisoned()) cells = Array{{}, {0}};
    ArrayRef target = ArrayRef::make(Array{{}, cells.dimensions});
    // The target must be on the path before any cell is visited; otherwise a cell that leads back
    // to the source would start another copy of it.
    path.entries.emplace_back(source_value.storage_identity(), Value::from_array(target));
    std::vector<Value> copied;
    copied.reserve(cells.data.size());
    for (const Value& cell : cells.data) copied.push_back(deep_copy_in(cell, path));
    path.entries.pop_back();
    // The cells go in with one write after the recursion, so the target's lock is not held while
    // nested storages are read.
    target.write([&](Array& array) { array.data = std::move(copied); });
    return Value::from_array(std::move(target));
}

// Works as deep_copy_array does, with keys in place of positions. A poisoned source copies as an
// empty object, because entries() then returns no members.
Value deep_copy_object(const Object& source, const Value& source_value, CopyPath& path) {
    if (const Value* copy = path.find(source.identity())) return *copy;
    path.check_depth();
    const auto members = source.entries();
    Object target = Object::make();
    path.entries.emplace_back(source_value.storage_identity(), Value::from_object(target));
    std::vector<std::pair<std::string, Value>> copied;
    copied.reserve(members.size());
    for (const auto& [key, member] : members) copied.emplace_back(key, deep_copy_in(member, path));
    path.entries.pop_back();
    for (auto& [key, member] : copied) target.insert(key, std::move(member));
    return Value::from_object(std::move(target));
}

// Only arrays and objects get new storage. A value of another kind is returned as a plain copy of
// its handle.
Value deep_copy_in(const Value& value, CopyPath& path) {
    if (value.is_array()) return deep_copy_array(value.as_array(), value, path);
    if (value.is_object()) return deep_copy_object(value.as_object(), value, path);
    return value;
}

// Pairs of storages being compared on the current thread's path; a pair met again is taken as
// equal (its other cells decide).
thread_local std::vector<std::pair<const void*, const void*>> t_equal_path;

// Keeps a pair on the path for exactly one scope, so the pair is also removed when a comparison
// returns early or throws.
class EqualPathEntry {
  public:
    // The limit is tested before the push. If this throws, the destructor does not run, and
    // nothing was added that it would have had to remove.
    EqualPathEntry(const void* a, const void* b) {
        if (t_equal_path.size() >= kMaxNestingDepth)
            throw ValueLimitError("Structure nested too deeply to compare (more than " +
                                  std::to_string(kMaxNestingDepth) + " levels)");
        t_equal_path.emplace_back(a, b);
    }
    ~EqualPathEntry() { t_equal_path.pop_back(); }
    EqualPathEntry(const EqualPathEntry&) = delete;
    EqualPathEntry& operator=(const EqualPathEntry&) = delete;

    // The order within a pair counts: (A, B) does not match (B, A). If A holds B and B holds A,
    // comparing them visits (A, B), then (B, A), then meets (A, B) again and stops there.
    static bool on_path(const void* a, const void* b) {
        return std::find(t_equal_path.begin(), t_equal_path.end(), std::make_pair(a, b)) !=
               t_equal_path.end();
    }
};

}  // namespace

// The pointer leads into entries_, so it holds only until a member is added; callers copy the
// value while they still have the lock.
const Value* MemberList::find_indexed(const HashedKey& key) const noexcept {
    const std::size_t at = position(key);
    return at < entries_.size() ? &entries_[at].value : nullptr;
}

// Returns entries_.size() for a missing key. A small list has no index and is scanned by hash,
// with the text compared only when the hashes agree. A larger one is probed through index_, whose
// slots hold position + 1 so that 0 can mean free.
std::size_t MemberList::position(const HashedKey& key) const noexcept {
    if (index_.empty()) {
        for (std::size_t i = 0; i < hashes_.size(); ++i)
            if (hashes_[i] == key.hash && same_key(entries_[i].key, key.text)) return i;
        return entries_.size();
    }
    // The index size is a power of two, so the mask stands in for a division: with 64 slots, hash
    // 70 starts at slot 6. The probe moves on by one slot and wraps at the end.
    const std::size_t mask = index_.size() - 1;
    for (std::size_t slot = key.hash & mask;; slot = (slot + 1) & mask) {
        const std::uint32_t at = index_[slot];
        // A free slot proves the key is absent, because place() would have put it here at the
        // latest. This also needs at least one free slot to exist, or the loop would not end.
        if (at == 0) return entries_.size();
        if (hashes_[at - 1] == key.hash && same_key(entries_[at - 1].key, key.text)) return at - 1;
    }
}

// The hint is written only on a hit; after a miss it keeps its earlier value.
const Value* MemberList::find_moving(const HashedKey& key, std::uint32_t& hint) const noexcept {
    const std::size_t at = position(key);
    if (at == entries_.size()) return nullptr;
    hint = static_cast<std::uint32_t>(at);
    return &entries_[at].value;
}

// Does not look for duplicates and does not grow the index: the caller passes a position not yet
// indexed and makes sure there is a free slot.
void MemberList::place(std::size_t position) noexcept {
    const std::size_t mask = index_.size() - 1;
    std::size_t slot = hashes_[position] & mask;
    while (index_[slot] != 0) slot = (slot + 1) & mask;
    index_[slot] = static_cast<std::uint32_t>(position + 1);
}

void MemberList::rebuild_index() {
    // Doubles until there are four slots for each entry: 33 entries need 132, which gives 256.
    // Entries are then added without a rebuild until there are 129 of them.
    std::size_t size = 32;
    while (size < entries_.size() * 4) size *= 2;
    index_.assign(size, 0);
    for (std::size_t i = 0; i < entries_.size(); ++i) place(i);
}

// Returns the member's value, adding an empty one for a new key. The reference is good until the
// next new key, which may move the entries.
Value& MemberList::slot(const HashedKey& key) {
    if (Value* found = find(key)) return *found;
    // Room for the hash is made first, so the push_back of the hash cannot fail after the entry
    // was added. entries_ and hashes_ must keep the same length, as position() uses one index for
    // both.
    hashes_.reserve(hashes_.size() + 1);
    entries_.push_back(Entry{std::string(key.text), Value()});
    hashes_.push_back(key.hash);
    // Up to kLinearLimit entries no index exists. The first entry beyond it finds index_ empty, so
    // the test below builds the index for all entries at once.
    if (entries_.size() > kLinearLimit) {
        // At most half full, so probes stay short and always end.
        if (entries_.size() * 2 > index_.size())
            rebuild_index();
        else
            place(entries_.size() - 1);
    }
    return entries_.back().value;
}

namespace detail {

void store_member(ObjectStorage& storage, const HashedKey& upper_key, Value value) {
    // Declared before the guard so that it is destroyed after the lock is released. Letting go of
    // the replaced value may free a whole nested structure, which should not happen under this
    // lock.
    Value old;
    WriteGuard guard(storage.lock);
    // A poisoned storage ignores writes without telling the caller.
    if (storage.poisoned.load(std::memory_order_acquire)) return;
    try {
        old = std::exchange(storage.members.slot(upper_key), std::move(value));
    } catch (...) {
        // Adding a member may fail halfway, with the entry in the list but not in the index.
        // Marking the storage makes later reads treat it as empty.
        storage.poisoned.store(true, std::memory_order_release);
        throw;
    }
}

}  // namespace detail

// Without any dimension the product stays 1, so the array has one cell; a single dimension of 0
// gives none.
Array Array::make(std::span<const std::uint64_t> dimensions, const Value& fill) {
    std::uint64_t count = 1;
    for (std::uint64_t size : dimensions) {
        // Dividing the limit avoids an overflow in the product. With a limit of 100, sizes 30 and
        // 4 are refused because 30 is more than 100 / 4 = 25. The test for 0 keeps the division
        // valid.
        if (size != 0 && count > kMaxArrayElements / size) {
            count = kMaxArrayElements + 1;
            break;
        }
        count *= size;
    }
    if (count > kMaxArrayElements)
        throw ValueLimitError("Array too large: more than " + std::to_string(kMaxArrayElements) +
                              " elements");
    Array out;
    out.dimensions.assign(dimensions.begin(), dimensions.end());
    // No storage identity means the fill is neither an array nor an object, so all cells may share
    // its payload.
    if (fill.storage_identity() == nullptr) {
        Value::fill_copies(out.data, static_cast<std::size_t>(count), fill);
        return out;
    }
    // Every cell gets storage of its own.
    out.data.reserve(static_cast<std::size_t>(count));
    for (std::uint64_t i = 0; i < count; ++i) out.data.push_back(fill.deep_copy());
    return out;
}

Array Array::from_values(std::vector<Value> values) {
    if (values.size() > kMaxArrayElements)
        throw ValueLimitError("Array too large: more than " + std::to_string(kMaxArrayElements) +
                              " elements");
    Array out;
    out.dimensions = {values.size()};
    out.data = std::move(values);
    return out;
}

ArrayRef ArrayRef::make(Array array) {
    auto* storage = new detail::ArrayStorage();
    storage->array = std::move(array);
    return ArrayRef(storage);
}

std::size_t ArrayRef::len() const {
    return read([](const Array& a) { return a.data.size(); }, std::size_t{0});
}

std::vector<std::uint64_t> ArrayRef::dimensions() const {
    return read([](const Array& a) { return a.dimensions; }, std::vector<std::uint64_t>{});
}

std::optional<Value> ArrayRef::get(std::span<const std::int64_t> indices) const {
    return read(
        [&](const Array& a) -> std::optional<Value> {
            const auto index = linear_index(a, indices);
            if (!index) return std::nullopt;
            return a.data[*index];
        },
        std::optional<Value>{});
}

// Returns false when the indices name no cell, and the value is then dropped. The flag is set
// inside the change, so it also stays false if the change does not run.
bool ArrayRef::set(std::span<const std::int64_t> indices, Value value) const {
    bool stored = false;
    write([&](Array& a) {
        const auto index = linear_index(a, indices);
        if (!index) return;
        a.data[*index] = std::move(value);
        stored = true;
    });
    return stored;
}

void ArrayRef::push(Value value) const {
    write([&](Array& a) {
        if (a.data.size() >= kMaxArrayElements)
            throw ValueLimitError("Array too large: more than " +
                                  std::to_string(kMaxArrayElements) + " elements");
        a.data.push_back(std::move(value));
        // In a one-dimensional array the dimension follows the cell count: pushing onto 3 cells
        // makes it 4. With more dimensions the sizes are left as they are.
        if (a.dimensions.size() == 1) a.dimensions[0] = a.data.size();
    });
}

std::optional<Value> ArrayRef::pop() const {
    std::optional<Value> out;
    write([&](Array& a) {
        if (a.data.empty()) return;
        out = std::move(a.data.back());
        a.data.pop_back();
        if (a.dimensions.size() == 1) a.dimensions[0] = a.data.size();
    });
    return out;
}

// Takes from the front, which shifts all remaining cells down, so the cost grows with the length,
// unlike pop(). From 1, 2, 3 it returns 1 and leaves 2, 3 with dimension 2.
std::optional<Value> ArrayRef::dequeue() const {
    std::optional<Value> out;
    write([&](Array& a) {
        if (a.data.empty()) return;
        out = std::move(a.data.front());
        a.data.erase(a.data.begin());
        if (a.dimensions.size() == 1) a.dimensions[0] = a.data.size();
    });
    return out;
}

std::vector<Value> ArrayRef::to_values() const {
    return read([](const Array& a) { return a.data; }, std::vector<Value>{});
}

// Copies one level only: nested arrays and objects in the result are still the shared storages.
Array ArrayRef::snapshot() const {
    return read([](const Array& a) { return a; }, Array{});
}

bool ArrayRef::equals(const ArrayRef& left, const ArrayRef& right) {
    // A storage equals itself without a look at its cells, but a poisoned one equals nothing, not
    // even itself.
    if (left.identity() == right.identity()) return !left.poisoned();
    if (left.poisoned() || right.poisoned()) return false;
    if (EqualPathEntry::on_path(left.identity(), right.identity())) return true;
    const Array a = left.snapshot();
    const Array b = right.snapshot();
    // Asked again because either storage may have been poisoned since the first test, and its
    // snapshot would then not show its real cells.
    if (left.poisoned() || right.poisoned()) return false;
    // The shape counts as well as the cells: six cells as 2 by 3 differ from the same six as 3 by
    // 2.
    if (a.data.size() != b.data.size() || a.dimensions != b.dimensions) return false;
    EqualPathEntry entry(left.identity(), right.identity());
    for (std::size_t i = 0; i < a.data.size(); ++i)
        if (!Value::equals(a.data[i], b.data[i])) return false;
    return true;
}

ArrayRef ArrayRef::deep_copy() const {
    CopyPath path;
    ArrayRef self = *this;
    return deep_copy_array(self, Value::from_array(self), path).as_array();
}

Object Object::make() {
    return Object(new detail::ObjectStorage());
}

// No lock is needed, as no other thread knows the new object yet. Keys that differ only in case
// share one slot, and the one visited last wins.
Object Object::from_map(MemberTable members) {
    Object out = make();
    for (auto& [key, member] : members) {
        const std::string upper = upper_key(key);
        out.storage_->members.slot(HashedKey{upper, TextHash{}(upper)}) = std::move(member);
    }
    return out;
}

std::optional<Value> Object::get(std::string_view key) const {
    // Looking up a key that is already upper case allocates nothing. Otherwise `upper` owns the
    // converted text that `lookup` points into, so it has to outlive the search.
    const bool plain = is_upper_name(key);
    const std::string upper = plain ? std::string() : upper_name(key);
    const std::string_view lookup = plain ? key : std::string_view(upper);
    ReadGuard guard(storage_->lock);
    if (poisoned()) return std::nullopt;
    const Value* member = storage_->members.find(HashedKey{lookup, TextHash{}(lookup)});
    if (!member) return std::nullopt;
    return *member;
}

void Object::insert(std::string_view key, Value value) const {
    std::string upper = upper_key(key);
    Value old;
    WriteGuard guard(storage_->lock);
    if (poisoned()) return;
    try {
        old = std::exchange(storage_->members.slot(HashedKey{upper, TextHash{}(upper)}),
                            std::move(value));
    } catch (...) {
        poison();
        throw;
    }
}

// The key is used as given, so the caller must pass upper-case text together with its TextHash;
// this saves both steps on each access.
std::optional<Value> Object::get(const HashedKey& upper_key) const {
    ReadGuard guard(storage_->lock);
    if (poisoned()) return std::nullopt;
    const Value* member = storage_->members.find(upper_key);
    if (!member) return std::nullopt;
    return *member;
}

void Object::insert(const HashedKey& upper_key, Value value) const {
    detail::store_member(*storage_, upper_key, std::move(value));
}

std::size_t Object::len() const {
    ReadGuard guard(storage_->lock);
    return poisoned() ? 0 : storage_->members.size();
}

std::vector<std::string> Object::keys() const {
    ReadGuard guard(storage_->lock);
    std::vector<std::string> out;
    if (poisoned()) return out;
    out.reserve(storage_->members.size());
    for (const auto& [key, member] : storage_->members) out.push_back(key);
    return out;
}

std::vector<std::pair<std::string, Value>> Object::entries() const {
    ReadGuard guard(storage_->lock);
    std::vector<std::pair<std::string, Value>> out;
    if (poisoned()) return out;
    out.reserve(storage_->members.size());
    for (const auto& [key, member] : storage_->members) out.emplace_back(key, member);
    return out;
}

bool Object::equals(const Object& left, const Object& right) {
    if (left.identity() == right.identity()) return !left.poisoned();
    if (left.poisoned() || right.poisoned()) return false;
    if (EqualPathEntry::on_path(left.identity(), right.identity())) return true;
    const auto a = left.entries();
    MemberTable b;
    // A table by key makes the order of the members irrelevant: two objects filled in a different
    // order can be equal. With equal sizes, finding each key of the left side here proves that the
    // key sets match.
    for (auto& [key, member] : right.entries()) b.emplace(std::move(key), std::move(member));
    if (left.poisoned() || right.poisoned()) return false;
    if (a.size() != b.size()) return false;
    EqualPathEntry entry(left.identity(), right.identity());
    for (const auto& [key, member] : a) {
        const auto it = b.find(key);
        if (it == b.end() || !Value::equals(member, it->second)) return false;
    }
    return true;
}

Object Object::deep_copy() const {
    CopyPath path;
    // This handle keeps the storage alive for the whole walk, even if the last other one is let go
    // meanwhile.
    Object self = *this;
    return deep_copy_object(self, Value::from_object(self), path).as_object();
}

static_assert(kMaxArrayElements <= UINT32_MAX, "fill_copies counts references in 32 bits");

// Expects an empty list and a fill that is not an array or object, because all cells will share
// one payload.
void Value::fill_copies(std::vector<Value>& cells, std::size_t count, const Value& fill) {
    // Integer 0 in every cell, written as plain stores.
    cells.resize(count);
    if (fill.is_integer_zero() || count == 0) return;
    // Cells hold no payload yet, so each is overwritten without releasing anything; the
    // references are counted before any cell shows the payload.
    if (fill.boxed()) fill.p_->refs.add(static_cast<std::uint32_t>(count));
    // The raw bits are copied whatever the kind, so a float or a payload pointer travels the same
    // way as an integer.
    const ValueKind kind = fill.kind_;
    const std::int64_t bits = fill.i_;
    for (Value& cell : cells) {
        cell.kind_ = kind;
        cell.i_ = bits;
    }
}

Value Value::deep_copy() const {
    CopyPath path;
    return deep_copy_in(*this, path);
}

}  // namespace velto::core
