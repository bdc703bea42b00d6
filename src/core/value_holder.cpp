/*
 * Keeps one form value and tells its subscribers after each write. Text goes straight into text_,
 * while a boolean is parsed by set_from_text() and stored by set_bool(), which keeps flag_ and
 * text_ in step. set() and set_from_text() hand over to each other, but on opposite kinds, so they
 * do not loop.
 */
#include "core/value_holder.h"

#include <algorithm>
#include <cctype>
#include <vector>

namespace corvalen {

std::shared_ptr<ValueHolder> ValueHolder::text(std::string initial) {
  auto h = std::make_shared<ValueHolder>(Kind::Text);
  h->text_ = std::move(initial);
  return h;
}

std::shared_ptr<ValueHolder> ValueHolder::boolean(bool initial) {
  auto h = std::make_shared<ValueHolder>(Kind::Boolean);
  h->flag_ = initial;
  h->text_ = initial ? "1" : "0";
  return h;
}

void ValueHolder::set(std::string_view value) {
  if (kind_ == Kind::Boolean) {
    set_from_text(value);
    return;
  }
  text_ = std::string(value);
  notify();
}

void ValueHolder::set_bool(bool value) {
  if (kind_ == Kind::Text) {
    text_ = value ? "1" : "0";
  } else {
    flag_ = value;
    text_ = value ? "1" : "0";
  }
  notify();
}

bool ValueHolder::set_from_text(std::string_view value) {
  if (kind_ == Kind::Text) {
    set(value);
    return true;
  }
  std::string v(value);
  // tolower() is defined only for unsigned char values and EOF, hence the lambda's parameter type.
  std::transform(v.begin(), v.end(), v.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (v == "true" || v == "1" || v == "yes" || v == "on") {
    set_bool(true);
  } else if (v == "false" || v == "0" || v == "no" || v == "off") {
    set_bool(false);
  } else {
    // Nothing is written, so no subscriber is called.
    return false;
  }
  return true;
}

int ValueHolder::subscribe(Callback callback) {
  const int token = next_token_++;
  subscribers_.emplace(token, std::move(callback));
  return token;
}

void ValueHolder::unsubscribe(int token) { subscribers_.erase(token); }

void ValueHolder::notify() {
  // Copy first: a subscriber may subscribe or unsubscribe while notified.
  std::vector<Callback> calls;
  calls.reserve(subscribers_.size());
  for (auto& [token, cb] : subscribers_) calls.push_back(cb);
  // A callback unsubscribed during this round still runs once, from the copy.
  for (auto& cb : calls) cb();
}

}  // namespace corvalen
