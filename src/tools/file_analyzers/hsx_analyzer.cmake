# Survey tracks exported for GIS through the GIS library (GDAL/OGR and PROJ).
target_link_libraries(${CORVALEN_TOOL_CORE} PUBLIC corvalen_gis)
