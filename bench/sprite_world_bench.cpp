// Sprite world queries and setters on one thread, as statements and builtins call them: each
// iteration is one call (a lock, a lookup, a read or a store) over a table of 500 sprites, some
// of them children of others.
#include <benchmark/benchmark.h>

#include "veltocore/sprites/sprite_world.hpp"

namespace velto::core {
namespace {

constexpr std::uint16_t kSprites = 500;

void fill(SpriteWorld& world) {
    world.register_image_size("HERO", 32, 32);
    for (std::uint16_t id = 0; id < kSprites; ++id) {
        world.create_sprite(id, id, id * 0.5, "HERO", std::nullopt);
        world.set_visible(id, true);
        if (id % 4 == 3) world.set_parent(id, id - 1);
    }
}

void BM_SpriteQueries(benchmark::State& state) {
    SpriteWorld world;
    fill(world);
    std::uint16_t id = 0;
    double sum = 0;
    for (auto _ : state) {
        id = static_cast<std::uint16_t>((id + 7) % kSprites);
        if (const auto box = world.sprite_bounds(id)) sum += box->left + box->width;
        sum += world.read_sprite(id, [](const SpriteRecord& s) { return s.vx; }).value_or(0);
        sum += static_cast<double>(world.has_sprite(id));
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations() * 3);
}
BENCHMARK(BM_SpriteQueries);

void BM_SpriteSetters(benchmark::State& state) {
    SpriteWorld world;
    fill(world);
    std::uint16_t id = 0;
    double at = 0;
    for (auto _ : state) {
        id = static_cast<std::uint16_t>((id + 7) % kSprites);
        at += 0.5;
        world.set_position(id, at, at);
        world.set_alpha(id, 0.5);
        world.set_visible(id, id % 2 == 0);
    }
    state.SetItemsProcessed(state.iterations() * 3);
}
BENCHMARK(BM_SpriteSetters);

}  // namespace
}  // namespace velto::core
