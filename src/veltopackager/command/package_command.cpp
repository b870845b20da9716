/*
 * Carries the package command from its arguments to an exit code: scan, game name, packaging,
 * report. A stop signal and the packaging run share one atomic flag, which the handler sets and
 * whose address goes to current_packaging_host. The handlers are installed after usage and name
 * errors are settled, so until then signals act as they did before.
 */
#include "veltopackager/command/package_command.hpp"

#include <signal.h>

#include <array>
#include <atomic>
#include <cstdio>
#include <memory>

#include "veltobase/log.hpp"
#include "veltopackager/console_reporter.hpp"
#include "veltopackager/packager.hpp"
#include "veltopackager/text_util.hpp"

namespace velto::packager {
namespace {

// Writes by length, as a view need not end in a NUL. The flush keeps this text ahead of later
// output when standard output is a buffered pipe.
void print_out(std::string_view text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
}

std::optional<std::string> find_game_name(const PackageArguments& scanned,
                                          const CartGameNameReader& read_game_name) {
    if (scanned.game_name) return scanned.game_name;
    std::optional<std::string> name = read_game_name(scanned.cart);
    // Trimming serves the blank test alone: a manifest name of spaces counts as missing, while "
    // Pong " is returned with its spaces.
    if (!name || trim_white(*name).empty()) return std::nullopt;
    print_out("Using game name \"" + *name + "\" from veltocart manifest.\n");
    return name;
}

PackageOptions make_options(PackageArguments scanned, std::string game_name) {
    PackageOptions options;
    options.cart = scanned.cart;
    options.game_name = std::move(game_name);
    options.platforms = std::move(scanned.platforms);
    options.output_dir = scanned.output_dir;
    if (scanned.icon) options.icon = *scanned.icon;
    options.veltoplayer_version = std::move(scanned.veltoplayer_version);
    options.launcher = std::move(scanned.launcher);
    options.signing = std::move(scanned.signing);
    options.reporter = std::make_shared<ConsoleReporter>();
    options.use_host_binary = scanned.use_host_binary;
    return options;
}

// Ctrl-C, SIGTERM and SIGHUP end packaging at its next step, a download at once, so that what
// the run was writing (a part file, a half-built package) is removed on the way out.
std::atomic<bool> g_interrupted{false};

// Runs in signal context, where little is allowed, so it does no more than store to the atomic.
// Relaxed order is enough because no other data is published through the flag.
extern "C" void on_stop_signal(int) {
    g_interrupted.store(true, std::memory_order_relaxed);
}

// Installs the handlers for its lifetime and then puts back the previous ones; previous_[i]
// belongs to kSignals[i].
class StopSignalsInterrupt {
  public:
    StopSignalsInterrupt() {
        // Zeroed flags leave out SA_RESTART, so a blocking call that a signal breaks into can
        // return with EINTR instead of resuming. The handler also stays installed after the first
        // signal.
        struct sigaction action {};
        action.sa_handler = on_stop_signal;
        sigemptyset(&action.sa_mask);
        for (std::size_t i = 0; i < kSignals.size(); ++i)
            sigaction(kSignals[i], &action, &previous_[i]);
    }
    ~StopSignalsInterrupt() {
        for (std::size_t i = 0; i < kSignals.size(); ++i)
            sigaction(kSignals[i], &previous_[i], nullptr);
    }
    StopSignalsInterrupt(const StopSignalsInterrupt&) = delete;
    StopSignalsInterrupt& operator=(const StopSignalsInterrupt&) = delete;

  private:
    static constexpr std::array<int, 3> kSignals{SIGINT, SIGTERM, SIGHUP};
    std::array<struct sigaction, 3> previous_{};
};

void print_report(const PackageReport& report) {
    std::string text = "\n";
    for (const PackagedOutput& built : report.built) text.append(report_line(built)) += '\n';
    for (const SkippedPlatform& skipped : report.skipped) text.append(report_line(skipped)) += '\n';
    print_out(text);
}

}  // namespace

void print_package_usage() {
    log::raw(package_usage_text());
}

int run_package_command(const std::vector<std::string>& args,
                        const CartGameNameReader& read_game_name) {
    ScannedPackageArguments scanned = scan_package_arguments(args);
    if (std::holds_alternative<HelpRequested>(scanned)) {
        print_package_usage();
        return 0;
    }
    if (const auto* usage = std::get_if<UsageError>(&scanned)) {
        log::raw("error: " + usage->message + "\n");
        print_package_usage();
        return 2;
    }
    // Cannot throw: the other two alternatives have returned above.
    auto& arguments = std::get<PackageArguments>(scanned);
    std::optional<std::string> game_name = find_game_name(arguments, read_game_name);
    if (!game_name) {
        log::raw("error: game name not provided and could not be read from " + arguments.cart +
                 "\n       pass the name as the second positional argument.\n");
        return 2;
    }
    // Needs a name: a temporary would restore the old handlers at the end of this statement.
    // Declared before the host, it outlives both host and report.
    const StopSignalsInterrupt interrupt;
    Result<PackagingHost> host = current_packaging_host(process_environment(), &g_interrupted);
    if (!host) {
        log::raw("error: " + host.error() + "\n");
        return 1;
    }
    // Empties arguments and game_name, so messages that need the cart path or the name must come
    // earlier.
    const PackageOptions options = make_options(std::move(arguments), std::move(*game_name));
    Result<PackageReport> report = package_all(options, *host);
    if (!report) {
        log::raw("error: " + report.error() + "\n");
        return 1;
    }
    print_report(*report);
    return 0;
}

}  // namespace velto::packager
