// The texts of the macOS bundle: the launch script, the property list, the README beside the
// bundle and the warning for an unsigned bundle.
#pragma once

#include <string>
#include <string_view>

#include "veltopackager/platform/layout_texts.hpp"
#include "veltopackager/platform/macos_bundle.hpp"

namespace velto::packager {

// "launch.sh" in "Contents/MacOS": runs the player beside it on the cart in "Resources".
[[nodiscard]] TextLines macos_launch_script(std::string_view arguments, std::string_view cart);

// "&", "<" and ">" written as XML entities.
[[nodiscard]] std::string xml_escaped(std::string_view text);

// "Info.plist" in "Contents".
[[nodiscard]] TextLines macos_info_plist(std::string_view name, std::string_view bundle_id);

struct MacosReadme {
    std::string_view name;  // the game's name
    std::string_view app;   // the bundle's file name
    const SignStatus& status;
    std::string_view apple_notarization_url;
    std::string_view rcodesign_docs_url;
};

// The header, the section of the signing state, and the background text.
[[nodiscard]] TextLines macos_readme(const MacosReadme& readme);

// What `warn` says of a bundle left unsigned.
[[nodiscard]] std::string unsigned_bundle_warning(std::string_view bundle,
                                                  std::string_view readme_file);

}  // namespace velto::packager
