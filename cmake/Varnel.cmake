# Shared build rules of the suite.

# The staged application folder: binaries run from here as they are.
set(VARNEL_STAGE_DIR "${CMAKE_BINARY_DIR}/stage")
set(VARNEL_BIN_DIR "${VARNEL_STAGE_DIR}/BIN")
file(MAKE_DIRECTORY "${VARNEL_BIN_DIR}")

# The run path of every staged and installed binary is exactly $ORIGIN: the
# build's own run path would add the link folders and an empty entry, which
# makes the loader search the folder a user starts the program from.
set(VARNEL_STAGED_RPATH BUILD_WITH_INSTALL_RPATH ON INSTALL_RPATH "$ORIGIN")

set(VARNEL_WARNINGS -Wall -Wextra -Wno-unused-parameter)
if(VARNEL_WERROR)
  list(APPEND VARNEL_WARNINGS -Werror)
endif()

if(VARNEL_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

# The hardening of Debian 12's dpkg-buildflags for everything built here: a
# strong stack protector, format checks, read-only relocations, and the checked
# string and memory functions where the code is optimised (glibc refuses them
# without optimisation). Immediate binding (-z now) is left out: resolving every
# symbol of every library up front would lengthen the start. The sanitizers
# check memory themselves and replace the functions the checked forms call.
add_compile_options(-fstack-protector-strong -Wformat -Werror=format-security -Wdate-time)
if(NOT VARNEL_SANITIZE)
  add_compile_definitions($<$<NOT:$<CONFIG:Debug>>:_FORTIFY_SOURCE=2>)
endif()
add_link_options(-Wl,-z,relro)

# What the staged folder needs to run (the programs, the libraries and their
# files, and the service double that the run command starts); the target
# varnel_run builds exactly these.
function(varnel_run_needs)
  set_property(GLOBAL APPEND PROPERTY VARNEL_RUN_TARGETS ${ARGN})
endfunction()

function(varnel_warnings target)
  target_compile_options(${target} PRIVATE ${VARNEL_WARNINGS})
endfunction()

# A static library of the suite's own code.
function(varnel_static_library name)
  cmake_parse_arguments(A "" "" "SOURCES;PUBLIC_LIBS;PRIVATE_LIBS" ${ARGN})
  add_library(${name} STATIC ${A_SOURCES})
  target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${A_PUBLIC_LIBS} PRIVATE ${A_PRIVATE_LIBS})
  varnel_warnings(${name})
endfunction()

# A deliverable shared library: staged into BIN, only its named exports visible,
# calls inside it bound to itself (two libraries may export the same name).
function(varnel_shared_library name)
  cmake_parse_arguments(A "" "OUTPUT_NAME" "SOURCES;PUBLIC_LIBS;PRIVATE_LIBS" ${ARGN})
  add_library(${name} SHARED ${A_SOURCES})
  if(A_OUTPUT_NAME)
    set_target_properties(${name} PROPERTIES OUTPUT_NAME ${A_OUTPUT_NAME})
  endif()
  set_target_properties(${name} PROPERTIES
    CXX_VISIBILITY_PRESET hidden
    C_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON
    LIBRARY_OUTPUT_DIRECTORY "${VARNEL_BIN_DIR}"
    ${VARNEL_STAGED_RPATH})
  # -Bsymbolic-functions binds the library's own calls to itself (two libraries may
  # export one name); exported data stays interposable so that a program linking
  # it sees the same status members as the library.
  # --as-needed: a library records only the libraries it calls, so loading it
  # maps nothing it does not use.
  target_link_options(${name} PRIVATE -Wl,-Bsymbolic-functions -Wl,--exclude-libs,ALL -Wl,--as-needed)
  target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${A_PUBLIC_LIBS} PRIVATE ${A_PRIVATE_LIBS})
  varnel_warnings(${name})
  install(TARGETS ${name} LIBRARY DESTINATION BIN)
  varnel_run_needs(${name})
endfunction()

# A deliverable program: staged into BIN with its run path $ORIGIN, and
# installed. NOT_INSTALLED stages a program the build's own runs need (the
# service double) but that is no part of the product.
function(varnel_program name)
  cmake_parse_arguments(A "NOT_INSTALLED" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  set_target_properties(${name} PROPERTIES
    RUNTIME_OUTPUT_DIRECTORY "${VARNEL_BIN_DIR}"
    ${VARNEL_STAGED_RPATH})
  # Only the libraries the program calls are loaded when it starts.
  target_link_options(${name} PRIVATE -Wl,--as-needed)
  target_link_libraries(${name} PRIVATE ${A_LIBS})
  varnel_warnings(${name})
  if(NOT A_NOT_INSTALLED)
    install(TARGETS ${name} RUNTIME DESTINATION BIN)
  endif()
  varnel_run_needs(${name})
endfunction()

# The test files of a program in batches of eight: each batch is one
# compilation that includes its files by paths relative to itself, so that
# ccache finds a batch compiled in another clone (CMake's own unity build
# names the files by absolute paths). A header beside a batched file stays a
# source of the program for AUTOMOC. Files outside a tests folder (a product
# source a test program compiles again) are compiled on their own.
function(varnel_test_batches name sources_var)
  set(dir "${CMAKE_CURRENT_BINARY_DIR}/${name}_batches")
  set(kept "")
  set(batched "")
  foreach(source IN LISTS ${sources_var})
    get_filename_component(path "${source}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
    file(RELATIVE_PATH inproject "${PROJECT_SOURCE_DIR}" "${path}")
    if(inproject MATCHES "(^|/)tests/.*\\.cpp$")
      list(APPEND batched "${path}")
      string(REGEX REPLACE "\\.cpp$" ".h" header "${path}")
      if(EXISTS "${header}")
        list(APPEND kept "${header}")
      endif()
    else()
      list(APPEND kept "${source}")
    endif()
  endforeach()
  set(batches "")
  set(content "")
  set(count 0)
  list(LENGTH batched total)
  set(seen 0)
  foreach(path IN LISTS batched)
    file(RELATIVE_PATH relative "${dir}" "${path}")
    string(APPEND content "#include \"${relative}\"\n")
    math(EXPR count "${count} + 1")
    math(EXPR seen "${seen} + 1")
    if(count EQUAL 8 OR seen EQUAL total)
      list(LENGTH batches index)
      set(batch "${dir}/batch_${index}.cpp")
      file(CONFIGURE OUTPUT "${batch}" CONTENT "${content}" @ONLY)
      list(APPEND batches "${batch}")
      set(content "")
      set(count 0)
    endif()
  endforeach()
  set(${sources_var} ${kept} ${batches} PARENT_SCOPE)
endfunction()

# One GoogleTest program per module; each case becomes a CTest test.
function(varnel_test name)
  if(NOT VARNEL_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(A "" "" "SOURCES;LIBS" ${ARGN})
  if(VARNEL_UNITY_TESTS)
    # The headers of GoogleTest and Qt, and the code they instantiate, are
    # compiled once per batch instead of once per test file: most of a test
    # build's time.
    varnel_test_batches(${name} A_SOURCES)
  endif()
  add_executable(${name} ${A_SOURCES})
  target_link_libraries(${name} PRIVATE ${A_LIBS} varnel_testing_main varnel_testing GTest::gtest GTest::gmock)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/tests")
  varnel_warnings(${name})
  if(VARNEL_UNITY_TESTS)
    # GCC flags a class built on a type of an anonymous namespace unless it
    # stands in the file being compiled; in a batch every test file is an
    # included one.
    target_compile_options(${name} PRIVATE $<$<COMPILE_LANGUAGE:CXX>:-Wno-subobject-linkage>)
  endif()
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT 300)
endfunction()
