// Reports as documents that can be filed: an A4 PDF with a header (tool,
// files, time of the run, the app and its version), the report in the
// fixed-pitch font at a size that fits its widest line, pages broken between
// lines, "n / N" in the footer, and the tool's pictures as vectors. The text
// is real text: it can be copied and searched.
#pragma once

#include <QSizeF>
#include <functional>
#include <string>
#include <vector>

#include "core/export.h"

class QPainter;
class QRectF;

namespace corvalen {

// A picture for a document: its natural size in figure pixels (96 per inch)
// and how to paint it into a rectangle of that shape.
struct Picture {
  QSizeF size;
  std::function<void(QPainter&, const QRectF&)> paint;
};

// One part of a document: a heading line ("==> path <==" for one of several
// files; empty for none), the report lines and the pictures after them.
struct DocumentPart {
  std::string heading;
  std::vector<std::string> lines;
  std::vector<Picture> pictures;
};

struct ReportDocument {
  std::string tool_name;
  std::vector<std::string> file_names;
  std::string run_time;  // "2026-12-15 14:03:27"
  std::string app;       // "Corvalen Tools — Version 0.23 (Beta)"
  std::vector<DocumentPart> parts;
};

// The document's text lines in reading order, as a text extractor sees them
// (header, then every part's heading and lines): what tests compare with.
CORVALEN_API std::vector<std::string> document_lines(const ReportDocument& document);

// Writes the PDF; false with the reason in error when it cannot be written.
CORVALEN_API bool write_pdf(const std::string& path, const ReportDocument& document, std::string& error);

// The app's name and version as documents show it.
CORVALEN_API std::string app_name_and_version();

}  // namespace corvalen
