// The app's name and version text, as the window title, the About page and
// documents show them.
#pragma once

namespace corvalen {

inline constexpr const char* kAppTitle = "Corvalen Tools";
inline constexpr const char* kAppVersion = "Version 0.23 (Beta)";

}  // namespace corvalen
