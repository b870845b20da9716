// ConsoleReporter: the package command's reporter. Steps and finished packages become lines on
// standard output ("» " and "✓ " before them), warnings lines on standard error ("warning: ");
// progress is not shown. Each line is written whole under a lock and is on its stream when the
// call returns.
#pragma once

#include <cstdio>

#include "veltopackager/reporter.hpp"

namespace velto::packager {

class ConsoleReporter final : public PackageReporter {
  public:
    ConsoleReporter() = default;
    // The streams are parameters for tests; the command uses stdout and stderr.
    ConsoleReporter(std::FILE* out, std::FILE* err) : out_(out), err_(err) {}

    void step(std::string_view text) override;
    void warn(std::string_view text) override;
    void done(std::string_view text) override;

  private:
    std::FILE* out_ = stdout;
    std::FILE* err_ = stderr;
};

}  // namespace velto::packager
