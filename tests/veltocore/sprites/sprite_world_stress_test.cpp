// Many threads on one sprite world at once: creating, moving, querying, attaching, emitting and
// stepping (the behaviour step and a stand-in under its locks) while another takes and restores
// scene snapshots. Run under the tsan and asan presets to find races; the end state is checked
// for what no interleaving may break.
#include <gtest/gtest.h>

#include <cmath>
#include <thread>

#include "veltocore/sprites/sprite_world.hpp"

namespace velto::core {
namespace {

namespace vv = gfxproto::variant_value;
namespace cmd = gfxproto::behavior;

constexpr int kRounds = 3000;

TEST(SpriteWorldStress, ConcurrentUseKeepsTheWorldConsistent) {
    SpriteWorld world;
    world.register_image_size("HERO", 16, 16);
    world.define_behavior(
        "sway", {cmd::Oscillate{.amp_x = vv::Variance{1, 0, 4}, .amp_y = vv::Fixed{0}}}, {});
    world.define_behavior("flash", {cmd::Blink{vv::Fixed{4}}, cmd::Velocity{vv::Fixed{1}, {}}}, {});
    world.add_boundary({"floor", std::nullopt, 0, 400, 640, 480, true, false, std::nullopt});

    std::vector<std::thread> threads;
    // Two placers on overlapping ids, with parents among them.
    for (int t = 0; t < 2; ++t)
        threads.emplace_back([&world, t] {
            SpriteRandom random(static_cast<std::uint64_t>(t));
            for (int i = 0; i < kRounds; ++i) {
                const auto id = static_cast<std::uint16_t>(random.next_u64() % 64);
                const auto other = static_cast<std::uint16_t>(random.next_u64() % 64);
                if (!world.update_sprite(id, i % 640, i % 480, "HERO", std::nullopt))
                    world.create_sprite(id, 0, 0, "HERO", std::nullopt);
                world.set_parent(id, i % 3 == 0 ? std::optional(other) : std::nullopt);
                world.set_position(other, 1, 2);
                world.set_visible(id, i % 2 == 0);
                world.set_tag(id, i % 2 ? "a" : "b");
                if (i % 7 == 0) world.remove_sprite(other);
                if (i % 50 == 0) (void)world.reserve_sprite(static_cast<std::uint8_t>(t));
                if (i % 90 == 0) world.remove_player_sprites(static_cast<std::uint8_t>(t));
            }
        });
    // Questions of every kind.
    threads.emplace_back([&world] {
        double sum = 0;
        for (int i = 0; i < kRounds; ++i) {
            const auto id = static_cast<std::uint16_t>(i % 64);
            if (const auto box = world.sprite_bounds(id)) sum += box->left;
            if (const auto sprite = world.get_sprite(id)) sum += sprite->vx;
            sum += static_cast<double>(world.sprites_with_tag("a").size());
            sum += world.next_free_id().value_or(0);
            sum += static_cast<double>(world.has_behavior(id, "SWAY"));
            sum += static_cast<double>(world.behavior_names(id).size());
            if (i % 10 == 0) sum += static_cast<double>(world.collisions().size());
            if (world.touching(id, "ANY", std::nullopt)) sum += 1;
            sum += static_cast<double>(world.sprites_using_image("hero").size());
        }
        EXPECT_TRUE(std::isfinite(sum));
    });
    // Attaching and detaching.
    threads.emplace_back([&world] {
        SpriteRandom random(10);
        for (int i = 0; i < kRounds; ++i) {
            const auto id = static_cast<std::uint16_t>(random.next_u64() % 64);
            (void)world.attach_behavior(id, i % 2 ? "sway" : "flash", {}, random);
            if (i % 3 == 0) (void)world.remove_behavior(id, "sway");
            if (i % 5 == 0) (void)world.clear_behaviors(id);
            if (i % 100 == 0) world.define_behavior("sway", {cmd::Stop{}}, {{"p", 1}});
        }
    });
    // Particles come and go.
    threads.emplace_back([&world] {
        for (int i = 0; i < kRounds; ++i) {
            const auto id = world.emit_particle(i, 0, "HERO", "spark", 30, i % 2 == 0, 0);
            if (id && i % 2 == 0) world.remove_sprite(*id);
        }
    });
    // A stand-in for the behaviour step: moves every sprite under the step's locks.
    threads.emplace_back([&world] {
        for (int i = 0; i < kRounds / 10; ++i) {
            world.count_behavior_step();
            world.clear_contacts();
            std::vector<BoundaryContact> contacts;
            {
                SpriteWorld::StepTables step = world.lock_for_step();
                for (auto& [id, sprite] : step.sprites) {
                    const auto [wx, wy] = sprite_world_position(step.sprites, id);
                    sprite.x += 1;
                    if (wy > step.boundaries.front().y1) contacts.push_back({id, "floor", "TOP"});
                    (void)wx;
                }
                world.record_contacts(contacts);
            }
        }
    });
    // The behaviour step itself, with behaviours, boundaries and particles coming and going.
    threads.emplace_back([&world] {
        SpriteRandom random(20);
        for (int i = 0; i < kRounds / 10; ++i) {
            const BehaviorStepResult result = world.step_behaviors(random);
            for (const std::uint16_t id : result.expired)
                EXPECT_TRUE(id >= kFirstParticleId && id <= kLastParticleId) << id;
            if (i % 20 == 0)
                world.add_boundary(
                    {"wall", std::nullopt, 300, 0, 320, 480, true, false, std::nullopt});
            if (i % 50 == 0) world.delete_boundaries("WALL");
        }
    });
    // Scenes: snapshot, let the others work, restore.
    threads.emplace_back([&world] {
        for (int i = 0; i < kRounds / 30; ++i) {
            WorldSnapshot snapshot = world.snapshot();
            std::this_thread::yield();
            world.restore_snapshot(std::move(snapshot));
            (void)world.clone_sprites();
        }
    });
    for (std::thread& thread : threads) thread.join();

    // A lifetime always belongs to a sprite, and the emitter's counter stays in its range.
    for (std::uint16_t id = kFirstParticleId; id <= kLastParticleId; ++id)
        if (world.particle_lifetime(id)) {
            EXPECT_TRUE(world.has_sprite(id)) << id;
        }
    EXPECT_GE(world.next_particle_id(), kFirstParticleId);
    EXPECT_LE(world.next_particle_id(), kLastParticleId);
    EXPECT_EQ(world.behavior_step_count(), static_cast<std::uint64_t>(2 * (kRounds / 10)));
    // The attached names and the instance lists agree on every sprite.
    for (const auto& [id, sprite] : world.clone_sprites()) {
        EXPECT_EQ(sprite.behavior_names.size(), sprite.behaviors.size()) << id;
        for (const std::string& name : sprite.behavior_names)
            EXPECT_TRUE(sprite.behaviors.contains(name)) << id << " " << name;
    }
}

}  // namespace
}  // namespace velto::core
