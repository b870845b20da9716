// What an extraction may still write, by the limits against the archive's own size.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "veltobase/result.hpp"
#include "veltopackager/extract/extract.hpp"

namespace velto::packager {

class WriteBudget {
  public:
    WriteBudget(const std::filesystem::path& archive, const ExtractLimits& limits);

    // Whether that many more bytes fit; if not, the `Other` refusal naming the archive and the
    // bound.
    [[nodiscard]] Status allows(std::uint64_t bytes) const;
    // The same check, and the bytes are taken from what is left.
    [[nodiscard]] Status take(std::uint64_t bytes);

  private:
    std::string archive_name_;
    std::uint64_t limit_ = 0;
    std::uint64_t left_ = 0;
};

}  // namespace velto::packager
