# Zipping a 100 MB folder of mixed files with DoZip and ZipFiles, beside `zip -6`
# on the same files; every zip is checked with `unzip -t`.
add_executable(ZipBench ${CMAKE_CURRENT_LIST_DIR}/ZipBench.cpp)
target_link_libraries(ZipBench PRIVATE Zefsig32 varnel_core benchmark::benchmark)
varnel_warnings(ZipBench)
