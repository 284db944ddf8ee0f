# Rebuilding the template tree of the form template page for 2,000 and 20,000 forms.
if(TARGET varnel_ui)
  add_executable(TemplateTreeBench ${CMAKE_CURRENT_LIST_DIR}/TemplateTreeBench.cpp)
  target_link_libraries(TemplateTreeBench PRIVATE varnel_ui varnel_core varnel_appfolder benchmark::benchmark)
  varnel_warnings(TemplateTreeBench)
endif()
