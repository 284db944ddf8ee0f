# Loading a Work Area of 50,000 nodes from the tables (projects, folders, files).
add_executable(WorkAreaLoadBench ${CMAKE_CURRENT_LIST_DIR}/WorkAreaLoadBench.cpp)
target_link_libraries(WorkAreaLoadBench PRIVATE varnel_core benchmark::benchmark)
target_compile_definitions(WorkAreaLoadBench PRIVATE VARNEL_SCHEMA_FILE="${PROJECT_SOURCE_DIR}/data/schema.sql"
                                                     VARNEL_SEED_FILE="${PROJECT_SOURCE_DIR}/data/seed.sql")
varnel_warnings(WorkAreaLoadBench)
