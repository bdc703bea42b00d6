/*
 * Registers the drivers once per process and routes GDAL's failures into the GdalErrors object on
 * top of the calling thread's handler stack.
 */
#include "gis/gdal_session.h"

#include <cpl_error.h>
#include <gdal.h>
#include <ogr_api.h>

#include <mutex>

namespace corvalen::gis {

void ensure_gdal() {
  static std::once_flag once;
  std::call_once(once, [] {
    GDALAllRegister();
    OGRRegisterAll();
  });
}

namespace {
void collect(CPLErr level, CPLErrorNum, const char* message) {
  if (level < CE_Failure) return;  // warnings and debug lines are not failures
  auto* errors = static_cast<GdalErrors*>(CPLGetErrorHandlerUserData());
  if (errors) errors->record(message);
}
}  // namespace

// The object's own address is the handler's user data, so it must stay put, and nested objects
// must end in reverse order.
GdalErrors::GdalErrors() { CPLPushErrorHandlerEx(collect, this); }
GdalErrors::~GdalErrors() { CPLPopErrorHandler(); }

void GdalErrors::record(const char* message) {
  last_ = message ? message : "";
  while (!last_.empty() && (last_.back() == ' ' || last_.back() == '.' || last_.back() == '\n')) last_.pop_back();
}

}  // namespace corvalen::gis
