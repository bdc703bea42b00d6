// The HSX reader as the analyzer runs it: the file read by parse_hsx, its
// report, the lever-arm points and the view's axis spans and ticks.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "hsx_analyzer.h"
#include "widgets/figure.h"
#include "widgets/lever_arm_view.h"

using namespace corvalen;

namespace {

// Physical lines by the file rule (LF, CR LF, CR), counted the plain way
// after the NUL bytes the text source drops.
std::uint64_t count_lines(std::string_view raw) {
  std::string bytes(raw);
  std::erase(bytes, '\0');
  std::uint64_t lines = 0;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == '\n' || bytes[i] == '\r') {
      ++lines;
      if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
    }
  }
  const char last = bytes.empty() ? '\n' : bytes.back();
  if (last != '\n' && last != '\r') ++lines;
  return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static fuzz::MemoryFile file;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const hsx::Summary summary = hsx::parse_hsx(file.write(bytes));

  // Limits met are listed beside read failures; only a failure to read is wrong here.
  for (const std::string& e : summary.errors) {
    fuzz::require(e.rfind("Could not ", 0) != 0, "a readable file reports a read error");
  }
  fuzz::require(summary.filesize == size, "the file size differs from the bytes written");
  // UTF-16 text (after its byte-order mark) is the text source's to split.
  const bool utf16 = bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF");
  if (!utf16) fuzz::require(summary.lines == count_lines(bytes), "the line count differs from a plain split");
  fuzz::require(summary.read_whole, "a readable file was not read to its end");
  // Midnight wraps only ever add days: the span stays ordered.
  fuzz::require(summary.data_start.has_value() == summary.data_end.has_value(), "a data start without an end");
  if (summary.data_start) fuzz::require(*summary.data_start <= *summary.data_end, "the data ends before it starts");
  // Everything the report shows comes from lines of the format: a file
  // without one (which the analyzer refuses) has nothing to show.
  if (!summary.hsx_records) {
    fuzz::require(summary.devices.empty() && summary.data_counts.empty() && summary.geodesy.empty() &&
                      !summary.data_start && !summary.hsp && !summary.ftp_version && !summary.date,
                  "a file without HSX records has content");
  }

  const std::string report = hsx_analyzer::HSXAnalyzerTool::_format(summary);
  fuzz::require_utf8(report, "the report is not valid UTF-8");

  const auto points = hsx_analyzer::collect_hsx_points(summary);
  for (const auto& p : points) {
    fuzz::require_utf8(p.label, "a point label is not valid UTF-8");
    fuzz::require(summary.devices.size() > 0, "a point without a device");
  }
  const LeverArmScene scene = hsx_analyzer::hsx_scene(points, "Device Lever Arms \u2014 fuzz.hsx");
  const LeverArmCube cube = lever_arm_cube(scene);
  for (int axis = 0; axis < 3; ++axis) {
    const figure::Ticks ticks = figure::ticks(cube.lo[axis], cube.hi[axis], 7);
    fuzz::require(ticks.values.size() <= 7, "more ticks than asked for");
  }
  return 0;
}
