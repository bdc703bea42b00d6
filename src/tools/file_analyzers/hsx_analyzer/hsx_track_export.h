// "Export track…": the survey track of each HSX file of a run, read again
// with every position kept (the window's track is thinned for drawing),
// written for GIS as GeoPackage, KML or GeoJSON (gis/track_export.h) in
// the grid the file's header defines (gis/hsx_crs.h). Widget-free: runs
// on a worker thread and in the runner.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "core/job.h"
#include "gis/hsx_crs.h"
#include "gis/track_export.h"
#include "hsx_analyzer/hsx_reader.h"

namespace corvalen::hsx {

// The most positions an export takes, all files together, so that it stays
// within the memory a reader may take (GDAL's KML and GeoJSON writers hold a
// line's whole text; a GeoPackage takes its points as they are). A 40-minute
// survey line holds about 2,600.
std::size_t max_export_positions(gis::TrackFormat format);

// The geodesy a summary's header gives.
gis::HsxGeodesy geodesy_of(const Summary& summary);

// A TND date (mm/dd/yyyy) and seconds past its midnight as ISO 8601 UTC to
// the millisecond ("2024-03-02T14:22:05.250Z"); nullopt for a date that is
// not one.
std::optional<std::string> iso_time(const std::string& date, double seconds);

// Thrown by read_track_set when the files hold more positions than allowed.
struct TooManyPositions {};

// One file read again into its features; its CRS and what was assumed or
// left out go to notes ("file.hsx: …"). Throws ValueError for a file that
// cannot be read whole or holds no HSX records, TooManyPositions when
// positions_left runs out.
gis::TrackSet read_track_set(const std::string& path, JobControl& job, std::size_t& positions_left,
                             std::vector<std::string>& notes);

// Reads the files and writes their tracks to target, its format from its
// ending. Returns what was written, for the user; throws ValueError when
// refused (with the reason) and Cancelled on a stop.
std::string export_tracks(const std::vector<std::string>& paths, const std::string& target, JobControl& job);

}  // namespace corvalen::hsx
