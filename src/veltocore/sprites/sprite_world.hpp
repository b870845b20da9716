// The interpreter's own model of every sprite, apart from the engine that draws them: the sprite
// table, the behaviour definitions, the sizes of loaded images, the boundaries, the particles,
// the registered mutations and the contacts the last step recorded. Statements write it,
// builtins answer from it, and the runtime tick moves the sprites in it.
//
// Shared by every interpreter context and the tick thread. Each member has its own read-write
// lock (the step counter is an atomic), held for one operation and never while BASIC code runs
// or a channel send waits. Where an operation holds two, `sprites` comes first; the particle
// emitter's own lock comes before everything; behaviour definitions are only ever taken (read)
// while `sprites` is held, never the other way round. Particle lifetimes change only under the
// `sprites` write lock, so a particle and its lifetime appear and go together.
//
// Ids 0 to 999 belong to the program, 1000 to 2000 to particles; a missing id makes a setter do
// nothing and a query give its empty result. Nothing here reports errors: the statements do.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "veltocore/sprites/behavior_instance.hpp"
#include "veltocore/sprites/sprite_random.hpp"
#include "veltocore/sprites/sprite_record.hpp"

namespace velto::core {

inline constexpr std::uint16_t kProgramSpriteIds = 1000;
inline constexpr std::uint16_t kFirstParticleId = 1000;
inline constexpr std::uint16_t kLastParticleId = 2000;

using SpriteTable = std::map<std::uint16_t, SpriteRecord>;
using ParticleLifetimes = std::unordered_map<std::uint16_t, std::uint32_t>;
using ImageSizes = std::unordered_map<std::string, std::pair<std::uint32_t, std::uint32_t>,
                                      NameHash, std::equal_to<>>;

struct Box;
struct FrameSize;

// The collision frame size of an image: its registered size, 32 x 32 when it has none.
[[nodiscard]] FrameSize frame_size_in(const ImageSizes& sizes, std::string_view image);

// The world position of a sprite in a locked table: its position plus its parents', each sprite
// of a parent loop counted once and a missing parent adding nothing; (0, 0) for a missing id.
[[nodiscard]] std::pair<double, double> sprite_world_position(const SpriteTable& sprites,
                                                              std::uint16_t id);

// A sprite's place on screen, as the graphics engine draws it.
struct PlacedSprite {
    std::uint16_t id;
    double x, y;
    friend bool operator==(const PlacedSprite&, const PlacedSprite&) = default;
};

// What a SCENE block puts back at its end. Besides sprites and boundaries it keeps the lifetimes
// of the particles among its sprites, so that a particle comes back with its lifetime and an
// entry of a later particle does not outlive the sprites it belonged to.
struct WorldSnapshot {
    SpriteTable sprites;
    std::vector<Boundary> boundaries;
    ParticleLifetimes particle_lifetimes;
};

class SpriteWorld {
  public:
    using Snapshot = WorldSnapshot;

    // ---- creation, placement, removal
    // A fresh record at (x, y), invisible, sized by the image's registered size.
    void create_sprite(std::uint16_t id, double x, double y, std::string_view image,
                       std::optional<std::uint32_t> frame);
    // Places an existing sprite (world coordinates; stored relative to its parent); false when
    // the id is missing.
    bool update_sprite(std::uint16_t id, double x, double y, std::string_view image,
                       std::optional<std::uint32_t> frame);
    // A fresh record under the lowest free program id; none when all are in use.
    std::optional<std::uint16_t> reserve_sprite(std::optional<std::uint8_t> owner);
    // The record and its particle lifetime.
    void remove_sprite(std::uint16_t id);
    // The record's own coordinates, relative to the parent when it has one.
    void set_position(std::uint16_t id, double x, double y);
    // Keeps the sprite where it is on screen; a sprite is never its own parent.
    void set_parent(std::uint16_t id, std::optional<std::uint16_t> parent);
    // Where the sprite stands on screen (its parents' positions added); none when missing.
    [[nodiscard]] std::optional<PlacedSprite> on_screen(std::uint16_t id) const;
    // The sprite and every sprite whose parent chain reaches it, each where it now stands on
    // screen, the sprite itself first: what the engine must hear after the sprite moved. Empty
    // when the id is missing.
    [[nodiscard]] std::vector<PlacedSprite> family_on_screen(std::uint16_t id) const;
    // Sets the owner of a sprite that has none.
    void claim_for_player(std::uint16_t id, std::uint8_t slot);
    void remove_player_sprites(std::uint8_t slot);

    // Runs f(SpriteRecord&) under the table's write lock; false when the id is missing. For the
    // statements and the tick that change fields without a setter of their own.
    template <typename F>
    bool edit_sprite(std::uint16_t id, F&& f) {
        std::unique_lock lock(sprites_lock_);
        const auto found = sprites_.find(id);
        if (found == sprites_.end()) return false;
        f(found->second);
        return true;
    }

    // Runs f(const SpriteRecord&) under the table's read lock and gives its result; none when
    // the id is missing. For questions about one or two fields, without copying the record.
    template <typename F>
    auto read_sprite(std::uint16_t id, F&& f) const
        -> std::optional<std::invoke_result_t<F, const SpriteRecord&>> {
        std::shared_lock lock(sprites_lock_);
        const auto found = sprites_.find(id);
        if (found == sprites_.end()) return std::nullopt;
        return f(found->second);
    }

    // ---- setters
    void set_tag(std::uint16_t id, std::string_view tag);
    void set_visible(std::uint16_t id, bool visible);
    void set_bbox(std::uint16_t id, std::optional<std::array<double, 4>> bbox);
    void set_flip(std::uint16_t id, bool flip_x, bool flip_y);
    void set_alpha(std::uint16_t id, double alpha);
    void set_layer(std::uint16_t id, std::uint8_t layer);
    void set_scale(std::uint16_t id, double scale_x, double scale_y);
    void set_rotation(std::uint16_t id, double rotation);
    void set_rotate_origin(std::uint16_t id, double x, double y);
    void set_solid(std::uint16_t id, bool solid);
    void set_solid_with(std::uint16_t id, std::vector<std::string> tags);
    void clear_solid_with(std::uint16_t id);
    void set_max_velocity(std::uint16_t id, std::optional<double> vx, std::optional<double> vy);
    void set_max_acceleration(std::uint16_t id, std::optional<double> ax, std::optional<double> ay);
    // Switching sync on from off marks it pending.
    void set_sync(std::uint16_t id, bool sync);
    void set_shader(std::uint16_t id, std::string_view shader);
    // Without a key the whole meta value, with one the keyed value.
    void set_meta(std::uint16_t id, std::optional<std::string_view> key, Value value);
    // Velocities and rotation to 0, flips off, no speed or acceleration limits.
    void reset_motion(std::uint16_t id);

    // ---- queries
    [[nodiscard]] bool has_sprite(std::uint16_t id) const;
    [[nodiscard]] std::optional<SpriteRecord> get_sprite(std::uint16_t id) const;
    [[nodiscard]] std::optional<SpriteBox> sprite_bounds(std::uint16_t id) const;
    [[nodiscard]] std::size_t sprite_count() const;
    // Ids in id order: tag equal exactly; on the layer; showing the image (names upper-cased);
    // owned by the player slot.
    [[nodiscard]] std::vector<std::uint16_t> sprites_with_tag(std::string_view tag) const;
    [[nodiscard]] std::vector<std::uint16_t> sprites_on_layer(std::uint8_t layer) const;
    [[nodiscard]] std::vector<std::uint16_t> sprites_using_image(std::string_view name) const;
    [[nodiscard]] std::vector<std::uint16_t> sprites_owned_by(std::uint8_t slot) const;
    // The lowest program id not in use.
    [[nodiscard]] std::optional<std::uint16_t> next_free_id() const;
    [[nodiscard]] std::optional<Value> get_meta(std::uint16_t id,
                                                std::optional<std::string_view> key) const;
    [[nodiscard]] SpriteTable clone_sprites() const;

    // ---- behaviour definitions (names exact)
    void define_behavior(std::string_view name, std::vector<gfxproto::BehaviorCmd> commands,
                         BehaviorParamValues params);
    [[nodiscard]] std::optional<BehaviorDefinition> get_behavior_definition(
        std::string_view name) const;
    [[nodiscard]] bool definition_has_blink(std::string_view name) const;
    // A Velocity command whose x (y) is anything but a fixed 0.
    [[nodiscard]] bool definition_moves_x(std::string_view name) const;
    [[nodiscard]] bool definition_moves_y(std::string_view name) const;

    // ---- attached behaviours
    // Instances of every command of the definition, its parameters overlaid by `params`; false
    // for an unknown name or sprite, true (and nothing changes) when the name is attached.
    bool attach_behavior(std::uint16_t id, std::string_view name, const BehaviorParamValues& params,
                         SpriteRandom& random);
    // Detaches the behaviour of exactly that name and undoes what it did (shaders, velocity, a
    // blink, bounce factors). The change to send; none when there is nothing to tell.
    std::optional<SpriteStateChange> remove_behavior(std::uint16_t id, std::string_view name);
    // Detaches every behaviour; shaders are returned, not queued.
    std::optional<SpriteStateChange> clear_behaviors(std::uint16_t id);
    // Upper-cased comparison of the names.
    [[nodiscard]] bool has_behavior(std::uint16_t id, std::string_view name) const;
    [[nodiscard]] std::vector<std::string> behavior_names(std::uint16_t id) const;
    // Whether the attached behaviour of that name has run its course: every ending instance
    // (a path without loop or ping-pong; an alpha, scale or rotate tween, or a shader tween of
    // a parameter, without loop) has ended, and there was one, or an ANIMATE finished a cycle.
    // False for a missing sprite or behaviour, and for a behaviour of endless commands only.
    [[nodiscard]] bool behavior_finished(std::uint16_t id, std::string_view name) const;
    [[nodiscard]] std::optional<double> sprite_alpha(std::uint16_t id) const;

    // ---- particles
    // A visible sprite under the next free particle id, in rotation; none when the range is
    // full. It lives `lifetime` steps.
    std::optional<std::uint16_t> emit_particle(double x, double y, std::string_view image,
                                               std::string_view tag, std::uint32_t lifetime,
                                               bool solid, std::uint8_t layer);
    [[nodiscard]] std::optional<std::uint32_t> particle_lifetime(std::uint16_t id) const;
    [[nodiscard]] std::uint16_t next_particle_id() const;

    // ---- the behaviour step
    // Advances the world by one tick: every attached behaviour acts, velocities move the sprites,
    // solid sprites are kept out of solid boundaries and of what their solid_with tags name and
    // bounce or stop, the contacts are recorded afresh, and particles age and expire. Holds the
    // table for writing throughout, so no statement sees a half-stepped world. Shakes draw from
    // `random`.
    BehaviorStepResult step_behaviors(SpriteRandom& random);
    // Counts one step; gives the new count.
    std::uint64_t count_behavior_step() { return ++behavior_step_count_; }
    [[nodiscard]] std::uint64_t behavior_step_count() const { return behavior_step_count_; }

    // What the sprite phase of one behaviour step works on, locked until this goes: the table
    // for writing, boundaries and image sizes for reading, taken in that order.
    class StepTables {
      public:
        SpriteTable& sprites;
        const std::vector<Boundary>& boundaries;
        const ImageSizes& image_sizes;

      private:
        friend class SpriteWorld;
        StepTables(SpriteWorld& world)
            : sprites(world.sprites_),
              boundaries(world.boundaries_),
              image_sizes(world.image_sizes_),
              sprites_lock_(world.sprites_lock_),
              boundaries_lock_(world.boundaries_lock_),
              image_sizes_lock_(world.image_sizes_lock_) {}
        std::unique_lock<std::shared_mutex> sprites_lock_;
        std::shared_lock<std::shared_mutex> boundaries_lock_;
        std::shared_lock<std::shared_mutex> image_sizes_lock_;
    };
    [[nodiscard]] StepTables lock_for_step() { return StepTables(*this); }

    // ---- scenes
    [[nodiscard]] WorldSnapshot snapshot() const;
    // Sprites, their particle lifetimes and the boundaries as they were; the recorded contacts
    // are dropped with the sprites they were about.
    void restore_snapshot(WorldSnapshot snapshot);

    // ---- image sizes (names upper case)
    void register_image_size(std::string_view name, std::uint32_t width, std::uint32_t height);
    [[nodiscard]] bool has_image(std::string_view name) const;
    // The frame width and height registered for the image.
    [[nodiscard]] std::optional<std::pair<std::uint32_t, std::uint32_t>> image_size(
        std::string_view name) const;
    // Upper-cases the name first.
    void remove_image(std::string_view name);

    // ---- mutations
    // A fresh entry of points at the coordinates, without behaviour; replaces one of that name.
    void register_mutation(std::string_view name,
                           const std::vector<std::pair<double, double>>& points);
    // Every point of the mutation gets fresh instances of the behaviour, drawn per point, with
    // the behaviour's default parameters.
    void set_mutation_behavior(std::string_view mutation, std::string_view behavior,
                               SpriteRandom& random);
    // The points keep their instances but are no longer stepped.
    void clear_mutation_behavior(std::string_view mutation);
    // Moves one point of a registered mutation, with the reference point its behaviours move
    // it from; nothing for a name or index the world does not hold.
    void set_mutation_point(std::string_view mutation, std::size_t index, double x, double y);
    [[nodiscard]] std::optional<MutationEntry> get_mutation(std::string_view name) const;
    // One tick of the behaviours on the points of every mutation that has one: each point acts
    // as a sprite standing at it (no other sprites to aim at), then keeps where it went.
    void step_mutation_behaviors(SpriteRandom& random);
    // The names of the mutations whose points are stepped.
    [[nodiscard]] std::vector<std::string> mutations_with_behaviors() const;
    // The points of a mutation rounded to whole pixels (halves away from zero, NaN 0, beyond
    // the range its nearest end); none for an unknown name.
    [[nodiscard]] std::optional<std::vector<Point2I>> mutation_points(std::string_view name) const;

    // ---- boundaries and contacts
    void add_boundary(Boundary boundary);
    // Every boundary of that name, ASCII case ignored.
    void delete_boundaries(std::string_view name);
    void clear_boundaries();
    // The behaviour step starts each tick's list afresh and appends what it resolves.
    void clear_contacts();
    void record_contacts(const std::vector<BoundaryContact>& contacts);

    // ---- collisions (collision boxes: position without anchor or parent, image size or
    // 32 x 32, times the scale, narrowed by the bbox; overlap is strict)
    [[nodiscard]] bool sprites_collide(std::uint16_t a, std::uint16_t b) const;
    // Another sprite tagged exactly `tag` whose box overlaps the sprite's, first in id order.
    [[nodiscard]] std::optional<std::uint16_t> first_colliding_sprite(std::uint16_t id,
                                                                      std::string_view tag) const;
    // What the sprite rests against on a side (ANY, TOP, BOTTOM, LEFT, RIGHT; case ignored),
    // optionally only things of one name: its recorded contacts, then solid boundaries within
    // 2 pixels, then visible sprites of its solid-with tags within 2 pixels.
    [[nodiscard]] std::optional<TouchResult> touching(std::uint16_t id, std::string_view side,
                                                      std::optional<std::string_view> name) const;
    // Pairs of solid sprites whose boxes (frame size without scale or bbox) overlap, in id order.
    [[nodiscard]] std::vector<std::pair<std::uint16_t, std::uint16_t>> overlapping_pairs() const;
    // The recorded contacts, then every sprite against every boundary that are not both solid.
    [[nodiscard]] std::vector<BoundaryContact> boundary_collisions() const;
    // The overlapping pairs, then the boundary contacts.
    [[nodiscard]] std::vector<CollisionRecord> collisions() const;

  private:
    // Blink, x and y motion of one definition, asked together under one read lock.
    struct DefinitionTraits {
        bool blink = false;
        bool moves_x = false;
        bool moves_y = false;
    };
    using Definitions = std::map<std::string, BehaviorDefinition, std::less<>>;
    // The caller holds the definitions' lock.
    [[nodiscard]] static DefinitionTraits traits_of(const Definitions& definitions,
                                                    std::string_view name);
    // Whether any of the named definitions blinks or moves on an axis.
    [[nodiscard]] static DefinitionTraits traits_of_any(const Definitions& definitions,
                                                        const std::vector<std::string>& names);
    [[nodiscard]] DefinitionTraits definition_traits(std::string_view name) const;
    [[nodiscard]] std::pair<double, double> frame_size(std::string_view image) const;
    [[nodiscard]] Box collision_box(const SpriteRecord& sprite) const;
    [[nodiscard]] FrameSize collision_frame(std::string_view image) const;
    // Removes the record and its lifetime; the caller holds the table's write lock.
    void erase_sprite_locked(std::uint16_t id);

    mutable std::shared_mutex sprites_lock_;
    SpriteTable sprites_;
    // Raised by the first PARENT and never lowered, under the table's lock: until then a move
    // has no children to look for.
    bool any_parent_ = false;
    mutable std::shared_mutex definitions_lock_;
    Definitions definitions_;
    mutable std::shared_mutex image_sizes_lock_;
    ImageSizes image_sizes_;
    mutable std::shared_mutex boundaries_lock_;
    std::vector<Boundary> boundaries_;
    std::atomic<std::uint64_t> behavior_step_count_{0};
    mutable std::shared_mutex lifetimes_lock_;
    ParticleLifetimes particle_lifetimes_;
    mutable std::mutex next_particle_lock_;
    std::uint16_t next_particle_id_ = kFirstParticleId;
    mutable std::shared_mutex mutations_lock_;
    std::map<std::string, MutationEntry, std::less<>> mutations_;
    mutable std::shared_mutex contacts_lock_;
    std::vector<BoundaryContact> contacts_;
};

}  // namespace velto::core
