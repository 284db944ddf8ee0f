# Pasting many files into an empty Work Area folder of the running main window
# (offscreen): a Work Area Copy and a list of another program.
if(TARGET varnel_ui AND TARGET varnel_testing_app)
  add_executable(WorkPasteBench ${CMAKE_CURRENT_LIST_DIR}/WorkPasteBench.cpp)
  target_link_libraries(WorkPasteBench PRIVATE varnel_ui varnel_testing_app benchmark::benchmark)
  varnel_warnings(WorkPasteBench)
endif()
