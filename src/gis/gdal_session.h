// What every GDAL/OGR user here needs first: the drivers registered (once per
// process, from any thread) and GDAL's own error messages caught, so that a
// failed write reaches the user as a message rather than GDAL's stderr.
#pragma once

#include <string>

namespace corvalen::gis {

// Registers GDAL's and OGR's drivers on first call; cheap afterwards.
void ensure_gdal();

// While alive, GDAL errors raised on this thread are collected here instead of
// printed (GDAL's handler stack is per thread, so runs on two threads keep
// their own).
class GdalErrors {
 public:
  GdalErrors();
  ~GdalErrors();
  GdalErrors(const GdalErrors&) = delete;
  GdalErrors& operator=(const GdalErrors&) = delete;

  // The last failure's message (empty when none), without GDAL's trailing dots or blanks.
  const std::string& last() const { return last_; }
  void record(const char* message);

 private:
  std::string last_;
};

}  // namespace corvalen::gis
