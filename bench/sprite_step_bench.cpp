// The behaviour step over whole worlds, one step per iteration, on one thread. While it runs the
// step holds the sprite table, so this is also how long a statement that touches sprites may
// wait for a tick.
//   BM_StepSolidSprites: 1,000 solid sprites, each walking and animating, falling onto 20
//     boundaries (a room, platforms, slopes, two on another layer) and resting on them.
//   BM_StepSolidWith: 300 sprites solid against 300 tagged boxes they walk into.
#include <benchmark/benchmark.h>

#include <string>

#include "veltocore/sprites/sprite_world.hpp"

namespace velto::core {
namespace {

namespace vv = gfxproto::variant_value;
namespace cmd = gfxproto::behavior;

void add(SpriteWorld& world, std::string name, double x1, double y1, double x2, double y2,
         bool enclosure = false, std::optional<SlopeDirection> slope = std::nullopt,
         std::optional<std::uint32_t> layer = std::nullopt) {
    world.add_boundary({std::move(name), layer, x1, y1, x2, y2, true, enclosure, slope});
}

void BM_StepSolidSprites(benchmark::State& state) {
    SpriteWorld world;
    SpriteRandom random(1);
    world.register_image_size("HERO", 12, 16);
    add(world, "room", 0, 0, 640, 480, true);
    for (int i = 0; i < 14; ++i)  // staggered platforms
        add(world, "platform", (i % 4) * 160.0 + (i / 4 % 2) * 40, 60.0 + i * 30,
            (i % 4) * 160.0 + 130, 70.0 + i * 30);
    add(world, "ramp", 0, 400, 120, 470, false, SlopeDirection::SW);
    add(world, "ramp", 520, 400, 640, 470, false, SlopeDirection::SE);
    add(world, "ramp", 260, 440, 380, 480, false, SlopeDirection::NW);
    add(world, "ghost", 0, 0, 640, 480, false, std::nullopt, 3u);
    add(world, "ghost", 100, 100, 200, 200, false, std::nullopt, 3u);
    world.define_behavior("walk", {cmd::Velocity{vv::Fixed{1}, vv::Fixed{2}}}, {});
    world.define_behavior("walk back", {cmd::Velocity{vv::Fixed{-1}, vv::Fixed{2}}}, {});
    world.define_behavior("run", {cmd::Animate{"HERO", {0, 1, 2, 3}, {2}, vv::Fixed{12}}}, {});
    for (std::uint16_t id = 0; id < 1000; ++id) {
        world.create_sprite(id, 4 + (id % 50) * 12.5, 2 + (id / 50) * 20.0, "HERO", std::nullopt);
        world.set_visible(id, true);
        world.set_solid(id, true);
        (void)world.attach_behavior(id, id % 2 ? "walk" : "walk back", {}, random);
        (void)world.attach_behavior(id, "run", {}, random);
    }
    for (int settle = 0; settle < 240; ++settle) (void)world.step_behaviors(random);
    std::size_t changes = 0;
    for (auto _ : state) {
        const BehaviorStepResult result = world.step_behaviors(random);
        changes += result.state_changes.size();
        benchmark::DoNotOptimize(result);
    }
    state.counters["contacts"] = static_cast<double>(world.boundary_collisions().size());
    state.SetItemsProcessed(static_cast<std::int64_t>(changes));
}
BENCHMARK(BM_StepSolidSprites)->Unit(benchmark::kMicrosecond);

void BM_StepSolidWith(benchmark::State& state) {
    SpriteWorld world;
    SpriteRandom random(2);
    world.register_image_size("CRATE", 16, 16);
    world.define_behavior("push", {cmd::Velocity{vv::Fixed{1.5}, vv::Fixed{0.5}}}, {});
    for (std::uint16_t i = 0; i < 300; ++i) {
        const double x = (i % 20) * 32.0, y = (i / 20) * 32.0;
        const auto box = static_cast<std::uint16_t>(i);
        world.create_sprite(box, x + 16, y + 16, "CRATE", std::nullopt);
        world.set_visible(box, true);
        world.set_tag(box, "crate");
        const auto mover = static_cast<std::uint16_t>(300 + i);
        world.create_sprite(mover, x, y, "CRATE", std::nullopt);
        world.set_visible(mover, true);
        world.set_solid_with(mover, {"CRATE"});
        (void)world.attach_behavior(mover, "push", {}, random);
    }
    for (auto _ : state) benchmark::DoNotOptimize(world.step_behaviors(random));
}
BENCHMARK(BM_StepSolidWith)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace velto::core
