# The export's files are read back through GDAL/OGR and its longitudes and
# latitudes checked against GeographicLib's own conversion.
target_include_directories(${name} PRIVATE ${GeographicLib_INCLUDE_DIRS})
target_link_libraries(${name} PRIVATE ${GeographicLib_LIBRARIES} GDAL::GDAL)
