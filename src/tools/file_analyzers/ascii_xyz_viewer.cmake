# The grid export writes through GDAL and checks CRS codes with PROJ.
target_link_libraries(${CORVALEN_TOOL_CORE} PUBLIC corvalen_gis)
