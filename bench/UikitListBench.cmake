# The road-name drop list: FindString and opening the list over 1,000 and
# 100,000 road rows (offscreen). A hundred times the rows may cost at most
# twice the time: the rows are never copied and the search halves.
if(TARGET varnel_uikit)
  add_executable(UikitListBench ${CMAKE_CURRENT_LIST_DIR}/UikitListBench.cpp)
  target_link_libraries(UikitListBench PRIVATE varnel_uikit benchmark::benchmark)
  varnel_warnings(UikitListBench)
endif()
