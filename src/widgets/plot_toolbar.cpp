/*
 * Builds a toolbar strip with two buttons and a status label, and connects the buttons to the
 * caller's callbacks. The strip is created without a parent, so the caller must place it in a
 * layout; the label belongs to it.
 */
#include "widgets/plot_toolbar.h"

#include <QBoxLayout>
#include <QLabel>
#include <QToolButton>

#include "core/desktop.h"
#include "widgets/ui.h"

namespace corvalen {

PlotToolbar make_plot_toolbar(QWidget* owner, const Theme& theme, std::function<void()> home,
                              std::function<bool(const QString&, std::string&)> save, const std::string& suggested_name) {
  PlotToolbar bar;
  bar.strip = new QWidget;
  ui::set_background(bar.strip, theme.color("content_bg", "#f5f7fa"));
  auto* row = ui::row(bar.strip);
  row->setContentsMargins(4, 2, 4, 2);
  row->setSpacing(4);
  auto* home_button = ui::toolbar_button("Home");
  home_button->setToolTip(QStringLiteral("Back to the original view"));
  auto* save_button = ui::toolbar_button("Save image\u2026");
  save_button->setToolTip(QStringLiteral("Save the picture as PNG or SVG"));
  bar.status = ui::label("", {"Segoe UI", 8}, theme.color("muted", "#888888"));
  row->addWidget(home_button);
  row->addWidget(save_button);
  row->addStretch(1);
  row->addWidget(bar.status);

  // With owner as the context object, Qt drops both connections when owner is destroyed, so
  // neither callback runs after that.
  QObject::connect(home_button, &QToolButton::clicked, owner, std::move(home));
  QObject::connect(save_button, &QToolButton::clicked, owner, [owner, save = std::move(save), suggested_name] {
    const auto path = desktop().ask_save_file(owner->window(), {{"PNG image", "*.png"}, {"SVG image", "*.svg"}},
                                              suggested_name);
    // Without a path from the dialog nothing is saved and no error is shown.
    if (!path) return;
    std::string error;
    if (!save(QString::fromStdString(*path), error)) {
      desktop().show_error(owner->window(), "Save Image \u2013 Error", "Could not save the image: " + error);
    }
  });
  return bar;
}

}  // namespace corvalen
