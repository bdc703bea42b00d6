/*
 * Builds the shared button row, hint and plot area of the file analyzers and places them on the
 * tool's form from top to bottom. The caller keeps the returned plot area and puts its own view
 * into it.
 */
#include "widgets/analyzer_controls.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPushButton>

#include "base_tool.h"
#include "widgets/ui.h"

namespace corvalen {

QWidget* add_analyzer_controls(BaseTool& tool, std::function<void()> open_in_editor) {
  auto* buttons = new QWidget;
  auto* row = ui::row(buttons);
  row->addWidget(tool.make_action_button("Analyze & Plot"));
  row->addSpacing(8);
  QPushButton* editor = ui::accent_button("Open in Text Editor");
  // The button is also the context object, so the connection ends with it. Whatever the callback
  // captures must live as long as the button can be clicked.
  QObject::connect(editor, &QPushButton::clicked, editor, std::move(open_in_editor));
  tool.lock_while_busy(editor);
  row->addWidget(editor);
  tool.place(buttons, {20, 12, 4}, ui::Anchor::West);

  tool.place(ui::label("Lever arm plot: drag to rotate, Ctrl + scroll to zoom.", {"Segoe UI", 8, FontSpec::Italic},
                       tool.theme.color("muted", "#888888")),
             {20, 0, 6}, ui::Anchor::West);

  auto* plot = new QWidget;
  // The layout is installed on the plot widget, which owns it, so the returned pointer is not
  // needed here.
  ui::column(plot);
  ui::set_background(plot, tool.theme.color("content_bg", "#f5f7fa"));
  tool.place(plot, {10, 4, 4}, ui::Anchor::Stretch);
  return plot;
}

}  // namespace corvalen
