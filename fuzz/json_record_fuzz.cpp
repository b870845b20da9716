// Fuzzes the strict JSON record reader with a record that uses every kind of value it reads:
// any text must give a record or an error text naming a place, never a crash or a hang.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "veltobase/json_record.hpp"

namespace fuzzing {

enum class Kind { First, Second, Third };
// Only the names are handed to the reader, so their order is the sole link to the enumerators:
// "second" sits at index 1, the value of Kind::Second.
constexpr std::string_view kKindNames[] = {"first", "second", "third"};
// The For<Kind> parameter makes this namespace an associated one, so an unqualified call from
// velto::json can find the overload.
velto::json::Names describe_json_enum(velto::json::For<Kind>) {
    return {"Kind", kKindNames};
}

struct Inner {
    double number = 0;
    std::optional<std::int32_t> small;
    std::uint8_t byte = 0;
};
auto describe_json(velto::json::For<Inner>) {
    namespace json = velto::json;
    // The 69 passed for "byte" is separate from the member's own initialiser, which is 0.
    return json::record("Inner", json::required("number", &Inner::number),
                        json::optional("small", &Inner::small),
                        json::defaulted("byte", &Inner::byte, 69));
}

// Inner is nested both in a vector and as a map value, so one text can reach its description by
// two routes.
struct Outer {
    std::string name;
    Kind kind = Kind::First;
    std::vector<Inner> inner;
    std::optional<std::pair<std::uint32_t, std::uint32_t>> pair;
    std::array<std::uint64_t, 2> array{};
    std::map<std::string, Inner> map;
    std::optional<bool> flag;
};
auto describe_json(velto::json::For<Outer>) {
    namespace json = velto::json;
    return json::record("Outer", json::required("name", &Outer::name),
                        json::required("kind", &Outer::kind),
                        json::defaulted("inner", &Outer::inner, std::vector<Inner>{}),
                        json::optional("pair", &Outer::pair),
                        json::defaulted("array", &Outer::array, std::array<std::uint64_t, 2>{}),
                        json::defaulted("map", &Outer::map, std::map<std::string, Inner>{}),
                        json::optional("flag", &Outer::flag));
}

}  // namespace fuzzing

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The view borrows the fuzzer's buffer, which has no terminating null; size alone marks the
    // end.
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto outer = velto::json::read<fuzzing::Outer>(text);
    // A record that reads successfully is accepted without checking its values; only a refusal
    // lacking " at line " traps, which the fuzzer reports as a crash.
    if (!outer.ok() && outer.error().find(" at line ") == std::string::npos) __builtin_trap();
    return 0;
}
