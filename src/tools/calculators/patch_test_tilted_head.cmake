corvalen_tool_resources(${CORVALEN_TOOL_CORE} PREFIX diagrams FILES ${PROJECT_SOURCE_DIR}/assets/diagrams/patch_test_tilted_head.png)
