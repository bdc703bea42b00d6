// What the runner tells about a tool's form, and how it matches what a user
// types in a shell against tool names and drop-down choices.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace corvalen {

class BaseTool;

// The text a name is compared by: lower case, every dash kind (hyphen, en
// and em dash, minus sign, ...) as "-", white space runs as one blank, no
// blanks at the ends. "Patch Test - Yaw" and "patch test – yaw" fold alike.
std::string fold_name(std::string_view text);

// The candidates `wanted` names: the one that folds equal to it, else every
// one whose folded text starts with wanted's (none, one or several).
std::vector<std::string> matching_names(std::string_view wanted, const std::vector<std::string>& candidates);

// One key of a tool's form as the runner takes it.
struct FormKey {
  enum class Kind { Text, File, Choice, Boolean };
  std::string key;
  std::string label;    // the row's label (a checkbox's own text); may be empty
  std::string unit;     // the text after the entry ("m", "m  (0 – 11000)")
  std::string default_value;
  Kind kind = Kind::Text;
  // Choice keys: (value, label shown); the label is empty where it is the value.
  std::vector<std::pair<std::string, std::string>> choices;
};

// The keys of a freshly built tool in the order its form shows them.
std::vector<FormKey> form_keys(const BaseTool& tool);

// `corvalen-run --help TOOL`: the tool's name, description and keys.
std::string tool_help_text(const BaseTool& tool);

}  // namespace corvalen
