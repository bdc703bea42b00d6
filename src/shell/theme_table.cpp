/*
 * Defines the colour and font table that the shell and the tools look up by key, and returns the
 * maker's website, feedback address and notice from macros that must be defined when this file is
 * compiled.
 */
#include "shell/app_shell.h"

namespace corvalen {

const Theme THEME = {
    {"bg", std::string("#1e2533")},
    {"sidebar_fg", std::string("#c8d0e0")},
    {"sidebar_hover", std::string("#2d3547")},
    {"sidebar_sel", std::string("#1a6fa8")},
    {"accent", std::string("#1a6fa8")},
    {"content_bg", std::string("#f5f7fa")},
    {"output_bg", std::string("#eef1f6")},
    {"muted", std::string("#888888")},
    {"font_ui", FontSpec("Segoe UI", 10)},
    {"font_sidebar", FontSpec("Segoe UI", 10)},
    {"font_cat", FontSpec("Segoe UI", 8, FontSpec::Bold)},
};

const char* MakerSettings::website() { return CORVALEN_WEBSITE; }
const char* MakerSettings::feedback_email() { return CORVALEN_FEEDBACK_EMAIL; }
const char* MakerSettings::notice() { return CORVALEN_NOTICE; }

}  // namespace corvalen
