/*
 * Builds the help text for one tool by reading the widgets and value holders of its form, so the
 * listing follows what the form contains. The form is walked once: each widget is traced back to
 * its key, and the labels, units and choices found around it are gathered into one record per key.
 * Those records are then printed as aligned lines. Separately, names are folded to a common
 * spelling and matched against candidates, so typed text need not copy case, dashes or spacing
 * exactly.
 */
#include "runner/tool_help.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QString>
#include <QWidget>
#include <algorithm>
#include <map>
#include <set>

#include "base_tool.h"
#include "core/number_text.h"
#include "file_analyzer_tool.h"
#include "widgets/ui.h"

namespace corvalen {
namespace {

bool is_dash(char32_t c) {
  return c == U'-' || (c >= 0x2010 && c <= 0x2015) || c == 0x2212 || c == 0xFE58 || c == 0xFE63 || c == 0xFF0D;
}

std::string text_of(const QString& s) { return s.toStdString(); }

// A button text as shown: "&&" is a plain "&".
std::string shown_text(const QString& s) {
  QString t = s;
  t.replace(QStringLiteral("&&"), QStringLiteral("&"));
  return t.toStdString();
}

// The widgets of w's row in their order: its parent's layout, else its siblings.
std::vector<QWidget*> row_of(QWidget* w) {
  std::vector<QWidget*> row;
  QWidget* parent = w->parentWidget();
  if (parent == nullptr) return row;
  // Nested layouts and spacers give a null widget and are skipped. If w sits in a nested layout it
  // is therefore not found here, and the parent's direct children are used instead.
  if (QLayout* layout = parent->layout()) {
    for (int i = 0; i < layout->count(); ++i) {
      if (QWidget* item = layout->itemAt(i)->widget()) row.push_back(item);
    }
  }
  if (std::find(row.begin(), row.end(), w) == row.end()) {
    row.clear();
    for (QWidget* c : parent->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) row.push_back(c);
  }
  return row;
}

// The row label before an entry or drop-down, and the unit text after it.
void label_and_unit(QWidget* w, FormKey& k) {
  const auto row = row_of(w);
  const auto at = std::find(row.begin(), row.end(), w);
  if (at == row.end()) return;
  // Each label overwrites the last, so the one nearest before w wins. A row of "Width", entry,
  // "mm" gives label "Width" and unit "mm".
  for (auto it = row.begin(); it != at; ++it) {
    if (auto* l = qobject_cast<QLabel*>(*it)) k.label = text_of(l->text());
  }
  for (auto it = at + 1; it != row.end(); ++it) {
    if (auto* l = qobject_cast<QLabel*>(*it)) {
      k.unit = text_of(l->text());
      break;
    }
    // Stop at the next input, or w would take a unit that belongs to its neighbour.
    if (qobject_cast<QLineEdit*>(*it) || qobject_cast<QComboBox*>(*it)) break;
  }
}

bool has_browse_button(QWidget* w) {
  for (QWidget* s : row_of(w)) {
    if (auto* b = qobject_cast<QPushButton*>(s); b && b->text().startsWith(QStringLiteral("Browse"))) return true;
  }
  return false;
}

}  // namespace

// Lower-cases the text, turns every dash kind into "-", and reduces each run of white space to one
// space with none at either end. "  A –  B " becomes "a - b".
std::string fold_name(std::string_view text) {
  const QString lower = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())).toLower();
  std::u32string folded;
  for (char32_t c : lower.toStdU32String()) {
    if (is_dash(c)) {
      folded.push_back(U'-');
    } else if (QChar::isSpace(c)) {
      // The empty check drops leading space; the check on the last character collapses runs.
      if (!folded.empty() && folded.back() != U' ') folded.push_back(U' ');
    } else {
      folded.push_back(c);
    }
  }
  while (!folded.empty() && folded.back() == U' ') folded.pop_back();
  return QString::fromStdU32String(folded).toStdString();
}

// Returns candidates in their own spelling and order. Exact matches suppress prefix matches:
// "round" against "Round" and "Round Up" gives only "Round", while "rou" gives both. More than one
// result means the name is ambiguous.
std::vector<std::string> matching_names(std::string_view wanted, const std::vector<std::string>& candidates) {
  const std::string w = fold_name(wanted);
  std::vector<std::string> exact, starting;
  for (const auto& c : candidates) {
    const std::string f = fold_name(c);
    if (f == w) exact.push_back(c);
    // Every string starts with an empty one, so without this check an empty name would match all
    // candidates.
    if (!w.empty() && f.rfind(w, 0) == 0) starting.push_back(c);
  }
  return exact.empty() ? starting : exact;
}

std::vector<FormKey> form_keys(const BaseTool& tool) {
  std::map<const QWidget*, std::string> key_of_widget;
  for (const auto& [key, w] : tool.widgets()) {
    if (key != BaseTool::OUTPUT_KEY && w != nullptr) key_of_widget[w] = key;
  }
  // Radio buttons carry the address of their holder as a number, not a key, so this map leads from
  // that address back to the key.
  std::map<quintptr, std::string> key_of_holder;
  for (const auto& [key, h] : tool.vars()) key_of_holder[reinterpret_cast<quintptr>(h.get())] = key;

  std::vector<FormKey> keys;
  std::map<std::string, std::size_t> index;
  // Finds the record for a key or appends a new one, so several widgets can add to the same
  // record. The reference points into the vector and may dangle after the next append; use it only
  // until the next call. The key must exist in vars(), since at() throws otherwise.
  auto entry = [&](const std::string& key) -> FormKey& {
    auto it = index.find(key);
    if (it != index.end()) return keys[it->second];
    index[key] = keys.size();
    FormKey k;
    k.key = key;
    const Holder& h = tool.vars().at(key);
    if (h->kind() == ValueHolder::Kind::Boolean) {
      k.kind = FormKey::Kind::Boolean;
      k.default_value = h->get_bool() ? "true" : "false";
    } else {
      k.default_value = h->get();
    }
    keys.push_back(std::move(k));
    return keys.back();
  };

  // Depth first in the order made: the order the form shows its rows.
  for (QWidget* w : tool.panel()->findChildren<QWidget*>()) {
    if (auto* radio = qobject_cast<QRadioButton*>(w)) {
      const QVariant holder = radio->property(ui::kRadioHolderProperty);
      const auto it = holder.isValid() ? key_of_holder.find(holder.value<quintptr>()) : key_of_holder.end();
      // A radio button with no holder, or one that is not among this tool's values, has no key to
      // list.
      if (it == key_of_holder.end()) continue;
      FormKey& k = entry(it->second);
      k.kind = FormKey::Kind::Choice;
      const std::string value = text_of(radio->property(ui::kRadioValueProperty).toString());
      const std::string label = shown_text(radio->text());
      // A label equal to the value is left empty so the help does not print the same text twice.
      k.choices.emplace_back(value, label == value ? std::string() : label);
      continue;
    }
    const auto found = key_of_widget.find(w);
    // Widgets without a stored value are skipped, which also keeps the at() in entry from
    // throwing.
    if (found == key_of_widget.end() || !tool.vars().count(found->second)) continue;
    FormKey& k = entry(found->second);
    if (auto* box = qobject_cast<QCheckBox*>(w)) {
      k.label = shown_text(box->text());
    } else if (auto* combo = qobject_cast<QComboBox*>(w)) {
      k.kind = FormKey::Kind::Choice;
      for (int i = 0; i < combo->count(); ++i) k.choices.emplace_back(text_of(combo->itemText(i)), std::string());
      label_and_unit(w, k);
    } else if (qobject_cast<QLineEdit*>(w)) {
      // An entry counts as a file either by being the tool's file key or by having a Browse button
      // in its row.
      if (found->second == tool.file_key() || has_browse_button(w)) k.kind = FormKey::Kind::File;
      label_and_unit(w, k);
    }
  }
  // Keys with no widget on the form (values a tool keeps for itself).
  for (const auto& [key, h] : tool.vars()) entry(key);
  return keys;
}

std::string tool_help_text(const BaseTool& tool) {
  const auto& a = tool.attributes();
  const bool analyzer = dynamic_cast<const FileAnalyzerTool*>(&tool) != nullptr;
  std::string out = a.NAME + " (" + a.CATEGORY + ")\n";
  if (!a.DESCRIPTION.empty()) out += a.DESCRIPTION + "\n";
  out += "\nusage: corvalen-run \"" + a.NAME + "\" [key=value ...]" + (analyzer ? " [FILE ...]" : "") + "\n";
  const auto keys = form_keys(tool);
  if (keys.empty()) return out + "\nThe form has no keys.\n";
  out += "\nKeys (drop-down choices match ignoring letter case and dash kind):\n";
  // The longest key sets the column width, so the descriptions line up.
  std::size_t width = 0;
  for (const auto& k : keys) width = std::max(width, k.key.size());
  for (const auto& k : keys) {
    std::vector<std::string> parts;
    if (!k.label.empty()) parts.push_back(k.label);
    if (!k.unit.empty()) parts.push_back("unit: " + k.unit);
    switch (k.kind) {
      case FormKey::Kind::Boolean:
        parts.push_back("default: " + k.default_value);
        parts.push_back("true or false");
        break;
      case FormKey::Kind::File:
        parts.push_back(analyzer ? "a file; several: repeat the key or give the files as arguments" : "a file");
        break;
      case FormKey::Kind::Choice: {
        parts.push_back("default: " + k.default_value);
        std::string choices;
        // Values "a" and "b", the second labelled "Beta", print as "a | b (Beta)".
        for (const auto& [value, label] : k.choices) {
          choices += (choices.empty() ? "" : " | ") + value + (label.empty() ? "" : " (" + label + ")");
        }
        parts.push_back("choices: " + choices);
        break;
      }
      case FormKey::Kind::Text:
        parts.push_back("default: " + (k.default_value.empty() ? std::string("(empty)") : k.default_value));
        break;
    }
    std::string line;
    // Parts are joined with "; ", as in "Width; unit: mm; default: 10". Absent labels and units
    // were never added, so they leave no stray separator.
    for (const auto& p : parts) line += (line.empty() ? "" : "; ") + p;
    out += "  " + ljust(k.key, width) + "  " + line + "\n";
  }
  return out;
}

}  // namespace corvalen
