// The interpreter's own model of every sprite, apart from the engine that draws them: the sprite
// table, the sizes of loaded images, the boundaries and the contacts the last step recorded.
// Statements write it, builtins answer from it, and the runtime tick moves the sprites in it.
// Shared by every interpreter context and the tick thread; each member has its own read-write
// lock, held for one operation. Where an operation takes two, the order is sprites, image sizes,
// boundaries, contacts.
//
// Ids 0 to 999 belong to the program; a missing id makes a setter do nothing and a query give
// its empty result.
#pragma once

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

#include "veltocore/sprites/sprite_record.hpp"

namespace velto::core {

inline constexpr std::uint16_t kProgramSpriteIds = 1000;

using SpriteTable = std::map<std::uint16_t, SpriteRecord>;

// What a SCENE block puts back at its end.
struct WorldSnapshot {
    SpriteTable sprites;
    std::vector<Boundary> boundaries;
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
    void remove_sprite(std::uint16_t id);
    // The record's own coordinates, relative to the parent when it has one.
    void set_position(std::uint16_t id, double x, double y);
    // Keeps the sprite where it is on screen; a sprite is never its own parent.
    void set_parent(std::uint16_t id, std::optional<std::uint16_t> parent);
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
    void set_scale(std::uint16_t id, double scale_x, double scale_y);
    void set_bbox(std::uint16_t id, std::optional<std::array<double, 4>> bbox);
    void set_solid(std::uint16_t id, bool solid);
    void set_solid_with(std::uint16_t id, std::vector<std::string> tags);
    void set_layer(std::uint16_t id, std::uint8_t layer);
    // Without a key the whole meta value, with one the keyed value.
    void set_meta(std::uint16_t id, std::optional<std::string_view> key, Value value);

    // ---- queries
    [[nodiscard]] bool has_sprite(std::uint16_t id) const;
    [[nodiscard]] std::optional<SpriteRecord> get_sprite(std::uint16_t id) const;
    [[nodiscard]] std::optional<SpriteBox> sprite_bounds(std::uint16_t id) const;
    [[nodiscard]] std::size_t sprite_count() const;
    // Ids whose tag equals the text exactly, in id order.
    [[nodiscard]] std::vector<std::uint16_t> sprites_with_tag(std::string_view tag) const;
    // The lowest program id not in use.
    [[nodiscard]] std::optional<std::uint16_t> next_free_id() const;
    [[nodiscard]] std::optional<Value> get_meta(std::uint16_t id,
                                                std::optional<std::string_view> key) const;
    // Upper-cased comparison of the names.
    [[nodiscard]] bool has_behavior(std::uint16_t id, std::string_view name) const;
    [[nodiscard]] std::vector<std::string> behavior_names(std::uint16_t id) const;
    // Detaches the behaviour of exactly that name.
    void remove_behavior(std::uint16_t id, std::string_view name);
    [[nodiscard]] SpriteTable clone_sprites() const;

    // ---- scenes
    [[nodiscard]] WorldSnapshot snapshot() const;
    // Sprites and boundaries as they were; the recorded contacts are dropped with the sprites
    // they were about.
    void restore_snapshot(WorldSnapshot snapshot);

    // ---- image sizes
    void register_image_size(std::string_view name, std::uint32_t width, std::uint32_t height);
    [[nodiscard]] bool has_image(std::string_view name) const;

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
    struct Box {
        double left, top, width, height;
    };
    [[nodiscard]] std::pair<double, double> frame_size(const std::string& image) const;
    [[nodiscard]] Box collision_box(const SpriteRecord& sprite) const;
    [[nodiscard]] std::pair<double, double> collision_frame(const std::string& image) const;

    mutable std::shared_mutex sprites_lock_;
    SpriteTable sprites_;
    mutable std::shared_mutex image_sizes_lock_;
    std::unordered_map<std::string, std::pair<std::uint32_t, std::uint32_t>> image_sizes_;
    mutable std::shared_mutex boundaries_lock_;
    std::vector<Boundary> boundaries_;
    mutable std::shared_mutex contacts_lock_;
    std::vector<BoundaryContact> contacts_;
};

}  // namespace velto::core
