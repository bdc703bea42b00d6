corvalen_tool_resources(${CORVALEN_TOOL_CORE} PREFIX diagrams FILES ${PROJECT_SOURCE_DIR}/assets/diagrams/swath_width.jpg)
