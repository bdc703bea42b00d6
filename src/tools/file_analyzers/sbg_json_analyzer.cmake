# The JSON decoder is built on RapidJSON's reader (header-only).
target_include_directories(${CORVALEN_TOOL_CORE} PRIVATE ${RAPIDJSON_INCLUDE_DIRS})
