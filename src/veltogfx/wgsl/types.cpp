// Type names, conversions and the uniform layout rules.
#include "veltogfx/wgsl/types.hpp"

#include <algorithm>

namespace velto::gfx::wgsl {

namespace {

// Rounds value up to the next multiple of align by integer division: align 16 and value 20 give 35
// / 16 * 16 = 32. An exact multiple stays as it is. The align must not be zero.
std::uint64_t round_up(std::uint64_t align, std::uint64_t value) {
    return (value + align - 1) / align * align;
}

std::string scalar_name(ScalarKind kind) {
    switch (kind) {
        case ScalarKind::boolean:
            return "bool";
        case ScalarKind::i32:
            return "i32";
        case ScalarKind::u32:
            return "u32";
        case ScalarKind::f32:
            return "f32";
        case ScalarKind::abstract_int:
            return "abstract-int";
        case ScalarKind::abstract_float:
            return "abstract-float";
    }
    return "?";
}

}  // namespace

bool is_integer(ScalarKind kind) {
    return kind == ScalarKind::i32 || kind == ScalarKind::u32 || kind == ScalarKind::abstract_int;
}

bool is_float(ScalarKind kind) {
    return kind == ScalarKind::f32 || kind == ScalarKind::abstract_float;
}

bool is_numeric(ScalarKind kind) {
    return kind != ScalarKind::boolean;
}

// Picks the type of an abstract number that nothing else has decided; concrete kinds pass through
// unchanged.
ScalarKind concrete_default(ScalarKind kind) {
    if (kind == ScalarKind::abstract_int) return ScalarKind::i32;
    if (kind == ScalarKind::abstract_float) return ScalarKind::f32;
    return kind;
}

// The relation is one-way. An abstract integer may become any other numeric kind, an abstract
// float can become f32 but no integer, and a concrete kind converts to nothing but itself.
bool converts_automatically(ScalarKind from, ScalarKind to) {
    if (from == to) return true;
    if (from == ScalarKind::abstract_int) {
        return to == ScalarKind::i32 || to == ScalarKind::u32 || to == ScalarKind::f32 ||
               to == ScalarKind::abstract_float;
    }
    return from == ScalarKind::abstract_float && to == ScalarKind::f32;
}

// Interns array types: the same element and count give the same index, so repeated requests add no
// entry.
Type TypeTable::array_of(Type element, std::uint32_t count) {
    const auto key =
        std::make_tuple(element.kind, element.scalar, element.width, element.index, count);
    // The size of arrays_ is the index the new entry will get. If the key exists, emplace keeps
    // the stored index and nothing may be pushed, or the map and the vector would drift apart.
    const auto [it, inserted] =
        array_index_.emplace(key, static_cast<std::uint32_t>(arrays_.size()));
    if (inserted) arrays_.push_back(ArrayType{element, count});
    return Type{TypeKind::array, ScalarKind::f32, 1, it->second};
}

std::string TypeTable::name(const Type& type) const {
    switch (type.kind) {
        case TypeKind::none:
            return "no value";
        case TypeKind::scalar:
            return scalar_name(type.scalar);
        case TypeKind::vector:
            return "vec" + std::to_string(type.width) + "<" + scalar_name(type.scalar) + ">";
        case TypeKind::array: {
            const ArrayType& info = array(type);
            return "array<" + name(info.element) + ", " + std::to_string(info.count) + ">";
        }
        case TypeKind::structure:
            return structure(type).name;
        case TypeKind::texture_2d:
            return "texture_2d<f32>";
        case TypeKind::sampler:
            return "sampler";
    }
    return "?";
}

// Computes alignment and size in bytes, recursing through arrays and structs. It doesn't reject
// types that can't be in a buffer: a bool also reports 4 bytes, so host_shareable has to be asked
// separately.
Layout TypeTable::layout(const Type& type) const {
    switch (type.kind) {
        case TypeKind::scalar:
            return Layout{4, 4};
        case TypeKind::vector:
            if (type.width == 2) return Layout{8, 8};
            // A vec3 aligns to 16 but occupies 12 bytes, so a scalar after it lands at byte 12 of
            // the same slot.
            return Layout{16, type.width == 3 ? 12u : 16u};
        case TypeKind::array: {
            const ArrayType& info = array(type);
            const Layout element = layout(info.element);
            // The stride is the element size padded to its alignment, and the last element is
            // padded too: four vec3 elements take 4 * 16 = 64 bytes.
            return Layout{element.align, info.count * round_up(element.align, element.size)};
        }
        case TypeKind::structure: {
            const StructType& info = structure(type);
            std::uint64_t align = 1;
            std::uint64_t end = 0;
            for (const Type& member : info.members) {
                const Layout member_layout = layout(member);
                align = std::max(align, member_layout.align);
                // Each member starts at the next multiple of its own alignment. For an f32 and
                // then a vec3, the end goes from 4 to 16 + 12 = 28, and the final rounding makes
                // the size 32.
                end = round_up(member_layout.align, end) + member_layout.size;
            }
            return Layout{align, round_up(align, end)};
        }
        default:
            return Layout{};
    }
}

// Repeats the placement walk of layout, so a change to the rule in one must be made in the other.
// An f32, a vec2 and a vec3 get the offsets 0, 8 and 16.
std::vector<std::uint64_t> TypeTable::member_offsets(const Type& type) const {
    std::vector<std::uint64_t> offsets;
    std::uint64_t end = 0;
    for (const Type& member : structure(type).members) {
        const Layout member_layout = layout(member);
        offsets.push_back(round_up(member_layout.align, end));
        end = offsets.back() + member_layout.size;
    }
    return offsets;
}

// An array or struct qualifies when everything nested in it does; one bool deep inside rules out
// the whole type.
bool TypeTable::host_shareable(const Type& type) const {
    switch (type.kind) {
        case TypeKind::scalar:
        case TypeKind::vector:
            return type.scalar != ScalarKind::boolean && !type.is_abstract();
        case TypeKind::array:
            return host_shareable(array(type).element);
        case TypeKind::structure: {
            const auto& members = structure(type).members;
            return std::all_of(members.begin(), members.end(),
                               [&](const Type& member) { return host_shareable(member); });
        }
        default:
            return false;
    }
}

// The uniform address space asks 16-byte alignment of arrays and structs and a 16-byte array
// stride. Where these hold, WGSL's offsets are exactly those of GLSL's std140 layout.
std::string TypeTable::uniform_layout_problem(const Type& type) const {
    // Returns the first problem found as message text, or an empty string when there is none. An
    // array of f32 fails here with its stride of 4, while an array of vec3 passes with 16.
    if (type.kind == TypeKind::array) {
        const ArrayType& info = array(type);
        const Layout element = layout(info.element);
        if (round_up(element.align, element.size) % 16 != 0) {
            return "the stride of " + name(type) + " is not a multiple of 16 bytes";
        }
        return uniform_layout_problem(info.element);
    }
    if (type.kind != TypeKind::structure) return {};
    const StructType& info = structure(type);
    const std::vector<std::uint64_t> offsets = member_offsets(type);
    for (std::size_t i = 0; i < info.members.size(); ++i) {
        const Type& member = info.members[i];
        const bool aggregate = member.kind == TypeKind::array || member.kind == TypeKind::structure;
        // A struct of two f32 has alignment 4, so after a single f32 it would sit at byte 4 and be
        // reported.
        if (aggregate && offsets[i] % 16 != 0) {
            return "the member '" + info.member_names[i] + "' of '" + info.name + "' is at byte " +
                   std::to_string(offsets[i]) + ", not a multiple of 16";
        }
        // The member after a struct must start no earlier than the struct's size rounded up to 16.
        // A struct of 8 bytes at offset 0 followed by an f32 at byte 8 leaves a gap of 8, less
        // than 16, and is reported. The last member has no follower to check.
        if (member.kind == TypeKind::structure && i + 1 < info.members.size() &&
            offsets[i + 1] - offsets[i] < round_up(16, layout(member).size)) {
            return "the member '" + info.member_names[i + 1] + "' of '" + info.name +
                   "' follows a struct member too closely for a uniform buffer";
        }
        // Nested offsets are measured from the start of the inner type. That suffices because an
        // aggregate reaching this point already starts at a multiple of 16, so its inner offsets
        // keep their remainder within the whole buffer.
        std::string inner = uniform_layout_problem(member);
        if (!inner.empty()) return inner;
    }
    return {};
}

}  // namespace velto::gfx::wgsl
