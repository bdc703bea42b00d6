/*
 * Turns a typed text into a checked EPSG code, a code into WKT, and PROJ's database into a sorted
 * list of choices. PROJ work runs in a Context that lasts for that one piece of work, so what is
 * handed back is plain strings, not PROJ objects. crs_code throws on a code PROJ does not know,
 * while crs_wkt answers it with an empty string.
 */
#include "gis/crs.h"

#include <proj.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <mutex>

#include "core/value_error.h"

namespace corvalen::gis {
namespace {

// A PROJ context per call: contexts are not shared between threads.
// PROJ's own log stays quiet: an unknown code is said to the user, not on stderr.
struct Context {
  PJ_CONTEXT* ctx = proj_context_create();
  Context() { proj_log_level(ctx, PJ_LOG_NONE); }
  ~Context() { proj_context_destroy(ctx); }
};

std::string trimmed(const std::string& text) {
  std::size_t a = 0, b = text.size();
  while (a < b && std::isspace(static_cast<unsigned char>(text[a]))) ++a;
  while (b > a && std::isspace(static_cast<unsigned char>(text[b - 1]))) --b;
  return text.substr(a, b - a);
}

}  // namespace

std::string crs_code(const std::string& text, const std::string& field_label) {
  std::string t = trimmed(text);
  if (t.empty()) return {};
  // A search entry: the code before the name.
  if (const auto space = t.find(' '); space != std::string::npos) t = t.substr(0, space);
  std::string digits = t;
  // The size test leaves a bare "EPSG:" whole, so its colon fails the digit check below.
  if (digits.size() > 5 && std::equal(digits.begin(), digits.begin() + 5, "EPSG:", [](char a, char b) {
        return std::toupper(static_cast<unsigned char>(a)) == b;
      })) {
    digits = digits.substr(5);
  }
  // At most nine digits, so std::stoul cannot overflow even where unsigned long has 32 bits.
  if (digits.empty() || digits.size() > 9 ||
      !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    throw ValueError("'" + trimmed(text) + "' is not an EPSG code for " + field_label +
                     " (for example EPSG:32631, or leave it empty for no CRS).");
  }
  // Going through a number drops leading zeros: "epsg:032631" becomes "EPSG:32631".
  const std::string code = "EPSG:" + std::to_string(std::stoul(digits));
  Context c;
  PJ* crs = proj_create_from_database(c.ctx, "EPSG", code.substr(5).c_str(), PJ_CATEGORY_CRS, 0, nullptr);
  if (crs == nullptr) {
    throw ValueError("Unknown CRS " + code + " for " + field_label + ": PROJ's database has no CRS of that code.");
  }
  proj_destroy(crs);
  return code;
}

std::string crs_wkt(const std::string& code) {
  if (code.empty()) return {};
  Context c;
  PJ* crs = proj_create_from_database(c.ctx, "EPSG", code.substr(code.find(':') + 1).c_str(), PJ_CATEGORY_CRS, 0,
                                      nullptr);
  if (crs == nullptr) return {};
  const char* wkt = proj_as_wkt(c.ctx, crs, PJ_WKT1_GDAL, nullptr);
  // The text belongs to the PJ object, so it is copied before proj_destroy.
  std::string out = wkt ? wkt : "";
  proj_destroy(crs);
  return out;
}

const std::vector<CrsEntry>& epsg_crs_list() {
  static std::once_flag once;
  static std::vector<CrsEntry> list;
  std::call_once(once, [] {
    Context c;
    int count = 0;
    PROJ_CRS_INFO** infos = proj_get_crs_info_list_from_database(c.ctx, "EPSG", nullptr, &count);
    for (int i = 0; i < count; ++i) {
      if (infos[i]->deprecated) continue;
      list.push_back({std::string("EPSG:") + infos[i]->code, infos[i]->name ? infos[i]->name : ""});
    }
    proj_crs_info_list_destroy(infos);
    // Compared as numbers: as text, "EPSG:32631" would come before "EPSG:4326".
    std::sort(list.begin(), list.end(), [](const CrsEntry& a, const CrsEntry& b) {
      return std::stoul(a.code.substr(5)) < std::stoul(b.code.substr(5));
    });
  });
  return list;
}


}  // namespace corvalen::gis
