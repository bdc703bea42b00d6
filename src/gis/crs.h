// Coordinate reference systems by their EPSG code, checked against PROJ's
// database: what the grid export's CRS field takes, and the list its search
// offers.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace corvalen::gis {

// A CRS of PROJ's database: "EPSG:32631" and "WGS 84 / UTM zone 31N".
struct CrsEntry {
  std::string code;
  std::string name;
};

// The code of a CRS field's text: "EPSG:32631", "epsg:32631", "32631", or a
// search entry "EPSG:32631 — WGS 84 / UTM zone 31N". Empty text gives an
// empty code (no CRS). Throws ValueError naming the field when the text is no
// EPSG code or PROJ's database has no CRS of that code.
std::string crs_code(const std::string& text, const std::string& field_label);

// The CRS's definition as WKT (empty for an empty code); the code must have
// passed crs_code.
std::string crs_wkt(const std::string& code);

// Every EPSG CRS PROJ's database holds (deprecated ones left out), by code.
const std::vector<CrsEntry>& epsg_crs_list();

// A search entry's text: "EPSG:32631 — WGS 84 / UTM zone 31N".
std::string crs_entry_text(const CrsEntry& entry);

}  // namespace corvalen::gis
