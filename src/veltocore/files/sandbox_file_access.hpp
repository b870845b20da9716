// SandboxFileAccess: the FileAccess of game runs. Paths resolve inside a primary folder (the
// game folder, for a cart its extraction folder) or a secondary one; resolution errors are the
// operation's error unchanged. With neither folder a path is used as given (the splash's inner
// access, which only serves embedded code). A cart game's access is made with `over_cart`.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>

#include "veltocore/files/file_access.hpp"
#include "veltocore/files/sandbox_path.hpp"

namespace velto::core {

class SandboxFileAccess final : public FileAccess {
  public:
    explicit SandboxFileAccess(std::optional<std::filesystem::path> primary = std::nullopt,
                               std::optional<std::filesystem::path> secondary = std::nullopt);

    // A cart game's files: the save folder laid over the cart's extraction folder. Reads find
    // the save folder's file first, then the cart's; writes go to the save folder. No path
    // leaves either folder.
    [[nodiscard]] static std::shared_ptr<SandboxFileAccess> over_cart(
        const std::filesystem::path& save_folder, const std::filesystem::path& cart_folder);

    // Reads: the primary folder's file when something exists there, else the secondary one's
    // when something exists there, else the primary resolution (secondary when there is no
    // primary) with its error.
    Result<std::string> read_text(std::string_view path) override;
    // Writes go to the secondary folder when there is one (to the save folder of `over_cart`),
    // else the primary one; missing parent folders are created.
    Status write_text(std::string_view path, std::string_view text) override;
    // True when the path resolves in either folder and something exists there; a refused path
    // counts as absent.
    bool exists(std::string_view path) override;
    Result<std::string> read_base64(std::string_view path) override;
    Result<Bytes> read_bytes(std::string_view path) override;

    [[nodiscard]] Result<std::filesystem::path> resolve_read_path(std::string_view path) const;

  private:
    [[nodiscard]] const SandboxDirectory* write_directory() const;

    std::optional<SandboxDirectory> primary_;
    std::optional<SandboxDirectory> secondary_;
    bool writes_to_primary_ = false;
};

}  // namespace velto::core
