// The types of the checked module: scalars, vectors, arrays, structs, textures and samplers,
// their WGSL names and their memory layout in a uniform buffer.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <tuple>
#include <vector>

namespace velto::gfx::wgsl {

// The abstract kinds are the types of literals before they meet a concrete type.
enum class ScalarKind : std::uint8_t { boolean, i32, u32, f32, abstract_int, abstract_float };

enum class TypeKind : std::uint8_t { none, scalar, vector, array, structure, texture_2d, sampler };

struct Type {
    TypeKind kind = TypeKind::none;
    ScalarKind scalar = ScalarKind::f32;  // scalars and vector elements
    std::uint8_t width = 1;               // vector size, 1 for scalars
    std::uint32_t index = 0;              // struct: Module::structs index; array: TypeTable index

    [[nodiscard]] static Type of_scalar(ScalarKind kind) {
        return Type{TypeKind::scalar, kind, 1, 0};
    }
    [[nodiscard]] static Type of_vector(ScalarKind kind, std::uint8_t width) {
        return Type{TypeKind::vector, kind, width, 0};
    }
    // A scalar for width 1, else a vector.
    [[nodiscard]] static Type of_shape(ScalarKind kind, std::uint8_t width) {
        return width == 1 ? of_scalar(kind) : of_vector(kind, width);
    }
    [[nodiscard]] static Type of_struct(std::uint32_t index) {
        return Type{TypeKind::structure, ScalarKind::f32, 1, index};
    }

    [[nodiscard]] bool is_none() const { return kind == TypeKind::none; }
    [[nodiscard]] bool is_scalar() const { return kind == TypeKind::scalar; }
    [[nodiscard]] bool is_vector() const { return kind == TypeKind::vector; }
    [[nodiscard]] bool is_scalar_or_vector() const { return is_scalar() || is_vector(); }
    [[nodiscard]] bool is_abstract() const {
        return is_scalar_or_vector() &&
               (scalar == ScalarKind::abstract_int || scalar == ScalarKind::abstract_float);
    }
    [[nodiscard]] Type element() const { return of_scalar(scalar); }
    [[nodiscard]] Type with_scalar(ScalarKind kind) const { return of_shape(kind, width); }

    friend bool operator==(const Type& a, const Type& b) {
        if (a.kind != b.kind) return false;
        switch (a.kind) {
            case TypeKind::scalar:
                return a.scalar == b.scalar;
            case TypeKind::vector:
                return a.scalar == b.scalar && a.width == b.width;
            case TypeKind::array:
            case TypeKind::structure:
                return a.index == b.index;
            default:
                return true;
        }
    }
    friend bool operator!=(const Type& a, const Type& b) { return !(a == b); }
};

[[nodiscard]] bool is_integer(ScalarKind kind);
[[nodiscard]] bool is_float(ScalarKind kind);
[[nodiscard]] bool is_numeric(ScalarKind kind);
// The type an abstract literal takes where nothing else decides: i32 or f32.
[[nodiscard]] ScalarKind concrete_default(ScalarKind kind);
// Whether a value of `from` converts to `to` without being written: only abstract kinds do.
[[nodiscard]] bool converts_automatically(ScalarKind from, ScalarKind to);

struct ArrayType {
    Type element;
    std::uint32_t count = 0;
};

struct StructType {
    std::string name;
    std::vector<std::string> member_names;
    std::vector<Type> members;
};

// Offsets and sizes in bytes, with WGSL's alignment rules.
struct Layout {
    std::uint64_t align = 4;
    std::uint64_t size = 4;
};

class TypeTable {
  public:
    TypeTable() = default;
    [[nodiscard]] Type array_of(Type element, std::uint32_t count);
    [[nodiscard]] const ArrayType& array(const Type& type) const { return arrays_[type.index]; }
    [[nodiscard]] const StructType& structure(const Type& type) const {
        return structs_[type.index];
    }
    [[nodiscard]] const StructType& struct_at(std::uint32_t index) const { return structs_[index]; }
    [[nodiscard]] StructType& struct_at(std::uint32_t index) { return structs_[index]; }
    void set_struct_count(std::size_t count) { structs_.resize(count); }

    [[nodiscard]] std::string name(const Type& type) const;
    [[nodiscard]] Layout layout(const Type& type) const;
    // Byte offsets of the members of a struct.
    [[nodiscard]] std::vector<std::uint64_t> member_offsets(const Type& type) const;
    // Whether the type can live in a uniform buffer: no bool, no texture or sampler.
    [[nodiscard]] bool host_shareable(const Type& type) const;
    // Empty when the type satisfies the layout rules of the uniform address space, else why not.
    [[nodiscard]] std::string uniform_layout_problem(const Type& type) const;

  private:
    std::vector<ArrayType> arrays_;
    std::map<std::tuple<TypeKind, ScalarKind, std::uint8_t, std::uint32_t, std::uint32_t>,
             std::uint32_t>
        array_index_;
    std::vector<StructType> structs_;
};

}  // namespace velto::gfx::wgsl
