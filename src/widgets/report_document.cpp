/*
 * Lays a report out on A4 pages and writes it as a PDF. draw_pdf turns the document into a flat
 * list of blocks and runs a Pages object over it twice: first without a painter to count the
 * pages, then painting with that count in the footers. Both runs must see the same blocks, fonts
 * and body, and move down the page by the same amounts, or the count would not match the pages.
 * The blocks point to fonts and pictures they do not own.
 */
#include "core/qstring.h"
#include "widgets/report_document.h"

#include <QFontMetricsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QRectF>
#include <algorithm>
#include <cmath>
#include <variant>

#include "core/app_info.h"
#include "core/save_file.h"
#include "core/theme.h"

namespace corvalen {

namespace {

constexpr int kResolution = 1200;        // device units per inch
constexpr double kReportPoints = 10.0;  // the report area's size, when the lines fit
constexpr double kMinReportPoints = 4.0;
constexpr double kMarginMm = 15.0;

// Millimetres to device units: 25.4 mm are 1200 units, so the 15 mm margin is about 709.
double mm(double v) { return v * kResolution / 25.4; }

// What goes onto the pages, in order: lines in their font, pictures, rules.
struct TextLine {
  std::string text;
  // Not owned: the font must outlive both runs over the blocks.
  const QFont* font = nullptr;
  double spacing = 1.0;  // of the font's line spacing
};
struct Rule {};
using Block = std::variant<TextLine, const Picture*, Rule>;

// Puts blocks onto pages: measuring only (painter null) to count the pages,
// then again painting with the count known for the footers.
class Pages {
 public:
  Pages(QPdfWriter& writer, QPainter* painter, const QRectF& body, const QFont& foot, int total_pages)
      : writer_(writer), p_(painter), body_(body), foot_(foot), total_(total_pages) {}

  // new_page() draws the footer of the page it leaves, so the last page gets its footer here.
  // Pages count from 1, so even an empty list gives one page.
  int run(const std::vector<Block>& blocks) {
    for (const auto& block : blocks) {
      if (const auto* line = std::get_if<TextLine>(&block)) {
        put_line(*line);
      } else if (const auto* pic = std::get_if<const Picture*>(&block)) {
        put_picture(**pic);
      } else {
        put_rule();
      }
    }
    footer();
    return page_;
  }

 private:
  void new_page() {
    // Before ++page_, because the footer prints the number of the page being left.
    footer();
    ++page_;
    if (p_ != nullptr) writer_.newPage();
    y_ = body_.top();
  }

  void footer() {
    if (p_ == nullptr) return;
    p_->setFont(foot_);
    p_->setPen(QColor("#666666"));
    const QFontMetricsF fm(foot_, &writer_);
    // Starts 4 mm below the body, inside the deeper bottom margin that draw_pdf leaves.
    const QRectF r(body_.left(), body_.bottom() + mm(4), body_.width(), fm.height());
    p_->drawText(r, Qt::AlignHCenter | Qt::AlignTop, QStringLiteral("%1 / %2").arg(page_).arg(total_));
  }

  void put_line(const TextLine& l) {
    const QFontMetricsF fm(*l.font, &writer_);
    const double h = fm.lineSpacing() * l.spacing;
    // At the top of a page the line stays even if it is too high, since a new page would give it
    // no more room and leave a blank one behind.
    if (y_ + h > body_.bottom() && y_ > body_.top()) new_page();
    if (p_ != nullptr && !l.text.empty()) {
      p_->setFont(*l.font);
      p_->setPen(QColor("#222222"));
      // Drawing at a point sets the baseline there, so the ascent is added to put the top of the
      // text at y_.
      p_->drawText(QPointF(body_.left(), y_ + fm.ascent()), qs(l.text));
    }
    // Moves down without a painter and for empty text too: the counting run needs the same breaks,
    // and an empty line is a blank line.
    y_ += h;
  }

  void put_rule() {
    const double h = mm(4);
    // A rule that does not fit is dropped, as the page break already separates what it would
    // divide.
    if (y_ + h > body_.bottom()) return new_page();
    if (p_ != nullptr) {
      p_->setPen(QPen(QColor("#d0d8e4"), mm(0.3)));
      p_->drawLine(QPointF(body_.left(), y_ + h / 2), QPointF(body_.right(), y_ + h / 2));
    }
    y_ += h;
  }

  void put_picture(const Picture& pic) {
    // An empty size would also lead to a division by zero below.
    if (pic.size.isEmpty() || !pic.paint) return;
    // Fills the body's width unless that makes the picture higher than 60 % of the body. The body
    // is 180 by 261 mm, so the height limit is 156.6 mm: a 960 x 480 picture becomes 180 x 90 mm.
    // Small pictures are enlarged in the same way.
    const double scale = std::min(body_.width() / pic.size.width(), body_.height() * 0.6 / pic.size.height());
    const QSizeF size = pic.size * scale;
    const double gap = mm(3);
    if (y_ + gap + size.height() > body_.bottom() && y_ > body_.top()) new_page();
    y_ += gap;
    if (p_ != nullptr) {
      p_->save();
      p_->translate(body_.left() + (body_.width() - size.width()) / 2.0, y_);
      // From here on the picture paints in its own pixels, with its top left corner at (0, 0);
      // restore() below brings back the page's units.
      p_->scale(scale, scale);
      p_->setClipRect(QRectF(QPointF(0, 0), pic.size));
      pic.paint(*p_, QRectF(QPointF(0, 0), pic.size));
      p_->restore();
    }
    y_ += size.height() + gap;
  }

  QPdfWriter& writer_;
  QPainter* p_;
  QRectF body_;
  const QFont& foot_;
  int total_;
  int page_ = 1;
  // Reads body_, so it must stay declared after it: members are initialised in the order of
  // declaration.
  double y_ = body_.top();
};

// The fixed-pitch font at the report area's size, or smaller so that the
// widest of the lines fits the width.
QFont fitting_mono(const std::vector<std::string>& lines, double width, const QPaintDevice* device) {
  QFont mono = FontSpec("Consolas", 10).qfont();
  mono.setPointSizeF(kReportPoints);
  const QFontMetricsF fm(mono, device);
  double widest = 0.0;
  for (const auto& l : lines) widest = std::max(widest, fm.horizontalAdvance(qs(l)));
  // Lines are not wrapped, so the font shrinks instead. A widest line of 225 mm on 180 mm gives 10
  // * 180 / 225 * 0.995 = 7.96 points. Below 4 points it shrinks no further, and a line more than
  // 2.5 times too wide runs past the margin.
  if (widest > width) mono.setPointSizeF(std::max(kMinReportPoints, kReportPoints * width / widest * 0.995));
  return mono;
}

}  // namespace

std::string app_name_and_version() { return std::string(kAppTitle) + " \u2014 " + kAppVersion; }

// The same texts in the same order as the first blocks in draw_pdf; change both together.
static std::vector<std::string> header_lines(const ReportDocument& d) {
  std::vector<std::string> lines{d.tool_name};
  for (const auto& f : d.file_names) lines.push_back(f);
  lines.push_back(d.run_time);
  lines.push_back(d.app);
  return lines;
}

std::vector<std::string> document_lines(const ReportDocument& d) {
  std::vector<std::string> lines = header_lines(d);
  for (const auto& part : d.parts) {
    if (!part.heading.empty()) lines.push_back(part.heading);
    lines.insert(lines.end(), part.lines.begin(), part.lines.end());
  }
  return lines;
}

namespace {

bool draw_pdf(QIODevice& device, const ReportDocument& d) {
  QPdfWriter writer(&device);
  writer.setResolution(kResolution);
  writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
  writer.setTitle(qs(d.tool_name + (d.file_names.size() == 1 ? " \u2014 " + d.file_names.front() : std::string())));
  writer.setCreator(qs(d.app));

  const QRectF page(QPointF(0, 0), writer.pageLayout().fullRectPixels(kResolution).size());
  // The bottom margin is 21 mm, 6 more than the others, to make room for the footer.
  const QRectF body = page.adjusted(mm(kMarginMm), mm(kMarginMm), -mm(kMarginMm), -mm(kMarginMm + 6));

  // Names and reports in the fixed-pitch font: no ligature turns "fi" of a
  // path into one sign, and report columns stay aligned.
  const QFont title = FontSpec("Segoe UI", 14, FontSpec::Bold).qfont();
  const QFont plain = FontSpec("Segoe UI", 9).qfont();
  const QFont names = FontSpec("Consolas", 9).qfont();
  const QFont heading = FontSpec("Consolas", 10, FontSpec::Bold).qfont();
  const QFont foot = FontSpec("Segoe UI", 8).qfont();
  // Filled completely before the blocks take pointers to its elements, because a growing vector
  // would move them.
  std::vector<QFont> part_fonts;
  part_fonts.reserve(d.parts.size());
  for (const auto& part : d.parts) part_fonts.push_back(fitting_mono(part.lines, body.width(), &writer));

  std::vector<Block> blocks;
  blocks.emplace_back(TextLine{d.tool_name, &title, 1.3});
  for (const auto& f : d.file_names) blocks.emplace_back(TextLine{f, &names, 1.1});
  blocks.emplace_back(TextLine{d.run_time, &plain, 1.1});
  blocks.emplace_back(TextLine{d.app, &plain, 1.1});
  blocks.emplace_back(Rule{});
  for (std::size_t i = 0; i < d.parts.size(); ++i) {
    const DocumentPart& part = d.parts[i];
    if (!part.heading.empty()) blocks.emplace_back(TextLine{part.heading, &heading, 1.4});
    for (const auto& l : part.lines) blocks.emplace_back(TextLine{l, &part_fonts[i], 1.0});
    for (const auto& pic : part.pictures) blocks.emplace_back(&pic);
    blocks.emplace_back(TextLine{"", &part_fonts[i], 1.0});
  }

  // The total of 0 is not printed, since footer() returns early without a painter.
  const int total = Pages(writer, nullptr, body, foot, 0).run(blocks);
  QPainter painter;
  if (!painter.begin(&writer)) return false;
  painter.setRenderHint(QPainter::Antialiasing, true);
  Pages(writer, &painter, body, foot, total).run(blocks);
  return painter.end();
}

}  // namespace

bool write_pdf(const std::string& path, const ReportDocument& d, std::string& error) {
  // Written beside the target and renamed into place: a failed export keeps the old file.
  return save_file_with(path, [&d](QIODevice& device, std::string&) { return draw_pdf(device, d); }, error);
}

}  // namespace corvalen
