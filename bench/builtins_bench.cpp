// Costs of the text-heavy builtins: JSON both ways on a nested save-game shaped value, REGEX with
// a repeated pattern, MATCH with several wildcard runs, and a character-counting MID$.
#include <benchmark/benchmark.h>

#include "veltocore/builtins/builtin_table.hpp"
#include "veltocore/builtins/json_reader.hpp"
#include "veltocore/builtins/value_json.hpp"
#include "veltocore/eval/state/interpreter.hpp"

namespace velto::core {
namespace {

// Searches the math table before the string table, and the first equal name wins. A name in
// neither gives nullptr, and run_builtin calls the result directly, so a benchmark must name a
// builtin of these two families.
BuiltinBody body_of(std::string_view name) {
    for (auto family : {math_builtin_bodies(), string_builtin_bodies()})
        for (const BuiltinBinding& binding : family)
            if (binding.name == name) return binding.body;
    return nullptr;
}

Value save_game() {
    std::vector<Value> enemies;
    for (int i = 0; i < 200; ++i) {
        Object enemy = Object::make();
        enemy.insert("NAME", Value::from_text("enemy " + std::to_string(i)));
        // HP runs from 100 down to 51 and starts over every 50 enemies: enemy 49 gets 51, enemy 50
        // gets 100.
        enemy.insert("HP", Value::from_int(100 - i % 50));
        enemy.insert("SPEED", Value::from_float(1.5 + i * 0.01));
        enemy.insert("POS", Value::from_coordinate(Coordinate{{i * 3.0, i * 0.5}}));
        enemies.push_back(Value::from_object(std::move(enemy)));
    }
    Object root = Object::make();
    root.insert("ENEMIES",
                Value::from_array(ArrayRef::make(Array::from_values(std::move(enemies)))));
    root.insert("LEVEL", Value::from_int(7));
    return Value::from_object(std::move(root));
}

void BM_ValueToJson(benchmark::State& state) {
    const Value value = save_game();
    std::size_t bytes = 0;
    for (auto _ : state) {
        std::string json = value_to_json(value);
        bytes += json.size();
        benchmark::DoNotOptimize(json);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}
BENCHMARK(BM_ValueToJson);

void BM_JsonToValue(benchmark::State& state) {
    const std::string json = value_to_json(save_game());
    for (auto _ : state) benchmark::DoNotOptimize(json_to_value_of_string(json));
    // Each pass parses the same text, so its length times the passes is the total.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * json.size()));
}
BENCHMARK(BM_JsonToValue);

void run_builtin(benchmark::State& state, std::string_view name, std::vector<Value> args) {
    auto interpreter = Interpreter::create({});
    const BuiltinBody body = body_of(name);
    for (auto _ : state) {
        // The body takes its arguments as an rvalue and may consume them, so each pass hands it a
        // new copy; making that copy is part of the measured time.
        std::vector<Value> copy = args;
        benchmark::DoNotOptimize(body(*interpreter, std::move(copy)));
    }
}

// The 42 starts a match that fails at " scored"; only "1200 points" at the end of the text fits.
void BM_RegexRepeatedPattern(benchmark::State& state) {
    run_builtin(
        state, "REGEX",
        {Value::from_text("player_42 scored 1200 points"), Value::from_text("[0-9]+ points$")});
}
BENCHMARK(BM_RegexRepeatedPattern);

void BM_MatchWildcards(benchmark::State& state) {
    // The pattern's three single letters can fall on the 1,000 in very many ways before the .txt
    // suffix settles the match.
    run_builtin(
        state, "MATCH",
        {Value::from_text(std::string(1000, 'a') + ".txt"), Value::from_text("*a*a*a*.txt")});
}
BENCHMARK(BM_MatchWildcards);

void BM_MidOfUtf8(benchmark::State& state) {
    std::string text;
    // Each piece is 7 bytes but 6 characters, so the text has 700 bytes and 600 characters, and
    // position 300 lies about 350 bytes in.
    for (int i = 0; i < 100; ++i) text += "h\xC3\xA9llo ";
    run_builtin(state, "MID$", {Value::from_text(text), Value::from_int(300), Value::from_int(20)});
}
BENCHMARK(BM_MidOfUtf8);

}  // namespace
}  // namespace velto::core

BENCHMARK_MAIN();
