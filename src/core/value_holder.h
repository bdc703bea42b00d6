// An observable form value: text (entries, drop-downs, file pickers, radio
// groups, fields a tool fills in) or boolean (checkboxes). Widgets bound to
// it show it and write the user's edits into it; every write notifies the
// subscribers, even when the value does not change.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "core/export.h"

namespace corvalen {

class CORVALEN_API ValueHolder {
 public:
  enum class Kind { Text, Boolean };
  using Callback = std::function<void()>;

  static std::shared_ptr<ValueHolder> text(std::string initial = {});
  static std::shared_ptr<ValueHolder> boolean(bool initial = false);

  explicit ValueHolder(Kind kind) : kind_(kind) {}
  ValueHolder(const ValueHolder&) = delete;
  ValueHolder& operator=(const ValueHolder&) = delete;

  Kind kind() const { return kind_; }

  // Text holders: the text. Boolean holders: "1" or "0".
  const std::string& get() const { return text_; }
  // Boolean holders: the value. Text holders: true when the text is not empty.
  bool get_bool() const { return kind_ == Kind::Boolean ? flag_ : !text_.empty(); }

  void set(std::string_view value);
  void set_bool(bool value);
  // Writes a value given as text; a boolean holder takes true/false, 1/0,
  // yes/no, on/off (any letter case). Returns false for other text.
  bool set_from_text(std::string_view value);

  // Called after every write; returns a token for unsubscribe.
  int subscribe(Callback callback);
  void unsubscribe(int token);

 private:
  void notify();

  Kind kind_;
  std::string text_;
  bool flag_ = false;
  int next_token_ = 1;
  std::map<int, Callback> subscribers_;
};

using Holder = std::shared_ptr<ValueHolder>;

}  // namespace corvalen
