# Karney's geodesic: the ellipsoidal answer where Vincenty's iteration does not settle.
target_include_directories(${CORVALEN_TOOL_CORE} PUBLIC ${GeographicLib_INCLUDE_DIRS})
target_link_libraries(${CORVALEN_TOOL_CORE} PUBLIC ${GeographicLib_LIBRARIES})
