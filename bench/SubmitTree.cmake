# Rebuilding the Submitted Area view after a general area hint, for areas of
# 500 and 50,000 nodes.
if(TARGET varnel_ui)
  add_executable(SubmitTreeBench ${CMAKE_CURRENT_LIST_DIR}/SubmitTreeBench.cpp)
  target_link_libraries(SubmitTreeBench PRIVATE varnel_ui varnel_core varnel_appfolder benchmark::benchmark)
  varnel_warnings(SubmitTreeBench)
endif()
