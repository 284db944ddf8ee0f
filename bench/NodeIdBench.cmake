# Node-id allocation: 8,000 and 64,000 ids one after another (allocate, insert the row).
add_executable(NodeIdBench ${CMAKE_CURRENT_LIST_DIR}/NodeIdBench.cpp)
target_link_libraries(NodeIdBench PRIVATE varnel_core benchmark::benchmark)
target_compile_definitions(NodeIdBench PRIVATE VARNEL_SCHEMA_FILE="${PROJECT_SOURCE_DIR}/data/schema.sql")
varnel_warnings(NodeIdBench)
