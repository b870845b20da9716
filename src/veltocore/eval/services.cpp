// Stand-in file access until the files component lands (see services.hpp).
#include <filesystem>
#include <fstream>
#include <sstream>

#include "veltocore/eval/services.hpp"

namespace velto::core {

namespace {

class PlainFileAccess : public FileAccess {
  public:
    explicit PlainFileAccess(std::optional<std::string> root) : root_(std::move(root)) {}

    Result<std::string> read_text(std::string_view path) override {
        std::ifstream in(resolve(path), std::ios::binary);
        if (!in)
            return make_error("Cannot read '" + std::string(path) + "': No such file or directory");
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }
    Status write_text(std::string_view path, std::string_view text) override {
        std::ofstream out(resolve(path), std::ios::binary | std::ios::trunc);
        if (!out) return make_error("Cannot write '" + std::string(path) + "'");
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
        return ok_status();
    }
    bool exists(std::string_view path) override {
        std::error_code error;
        return std::filesystem::exists(resolve(path), error);
    }
    Result<std::string> read_base64(std::string_view path) override {
        return make_error("Cannot read '" + std::string(path) + "' as base64 yet");
    }
    Result<std::vector<std::uint8_t>> read_bytes(std::string_view path) override {
        auto text = read_text(path);
        if (!text) return std::move(text).take_error();
        return std::vector<std::uint8_t>(text->begin(), text->end());
    }

  private:
    std::filesystem::path resolve(std::string_view path) const {
        return root_ ? std::filesystem::path(*root_) / std::string(path)
                     : std::filesystem::path(std::string(path));
    }
    std::optional<std::string> root_;
};

}  // namespace

std::shared_ptr<FileAccess> make_sandbox_file_access(std::optional<std::string> root) {
    return std::make_shared<PlainFileAccess>(std::move(root));
}

}  // namespace velto::core
