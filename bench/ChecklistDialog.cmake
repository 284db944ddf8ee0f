# The checklist dialog's start (its rules and its grid) on a folder of 1,000
# and 10,000 free files, offscreen.
if(TARGET varnel_ui)
  add_executable(ChecklistDialogBench ${CMAKE_CURRENT_LIST_DIR}/ChecklistDialogBench.cpp)
  target_link_libraries(ChecklistDialogBench PRIVATE varnel_ui varnel_appfolder benchmark::benchmark)
  varnel_warnings(ChecklistDialogBench)
endif()
