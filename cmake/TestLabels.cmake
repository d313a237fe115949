# Test labels come from the tests themselves, as a line "// ctest-labels: NAME..." (ctest -L NAME
# runs the tests so labelled). Where the line stands says which tests it labels:
#   - right above a TEST, TEST_F or TEST_P line: that test;
#   - right above a test fixture's `class` or `struct` line: every test of that fixture;
#   - as "// ctest-labels-file: NAME..." anywhere in a file: every test suite the file has.
# What a label means for a test's run is decided here, by the label, never by the test's name.

# The gtest filter patterns of the tests in SOURCES that are labelled LABEL.
function(sq_tests_labelled LABEL SOURCES OUT)
  set(patterns)
  set(label_re "(.* )?${LABEL}( .*)?$")
  foreach(src IN LISTS SOURCES)
    # A marker added or removed must reach the test list: the sources are inputs of the configure step.
    if(NOT CMAKE_SCRIPT_MODE_FILE)
      set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${src})
    endif()
    file(STRINGS ${src} lines REGEX "^// ctest-labels(-file)?:|^(TEST|TEST_F|TEST_P)\\(|^(class|struct) ")
    set(whole_file FALSE)
    set(suites)
    set(marked FALSE)
    foreach(line IN LISTS lines)
      if(line MATCHES "^(TEST|TEST_F|TEST_P)\\(([A-Za-z0-9_]+)")
        list(APPEND suites ${CMAKE_MATCH_2})
      endif()
      if(line MATCHES "^// ctest-labels-file:${label_re}")
        set(whole_file TRUE)
      elseif(line MATCHES "^// ctest-labels:")
        if(line MATCHES "^// ctest-labels:${label_re}")
          set(marked TRUE)
        endif()
      elseif(marked)
        if(line MATCHES "^(TEST|TEST_F|TEST_P)\\(([A-Za-z0-9_]+), *([A-Za-z0-9_]+)\\)")
          if(CMAKE_MATCH_1 STREQUAL "TEST_P")
            list(APPEND patterns "*${CMAKE_MATCH_2}.${CMAKE_MATCH_3}/*")
          else()
            list(APPEND patterns "${CMAKE_MATCH_2}.${CMAKE_MATCH_3}")
          endif()
        elseif(line MATCHES "^(class|struct) ([A-Za-z0-9_]+)")
          list(APPEND patterns "${CMAKE_MATCH_2}.*" "*${CMAKE_MATCH_2}.*/*")
        else()
          message(FATAL_ERROR "${src}: a \"// ctest-labels:\" line stands above \"${line}\"; it must stand right "
                              "above a one-line TEST, TEST_F or TEST_P, or a fixture's class or struct line")
        endif()
        set(marked FALSE)
      endif()
    endforeach()
    if(whole_file)
      list(REMOVE_DUPLICATES suites)
      foreach(suite IN LISTS suites)
        list(APPEND patterns "${suite}.*" "*${suite}.*/*")
      endforeach()
    endif()
  endforeach()
  list(REMOVE_DUPLICATES patterns)
  set(${OUT} ${patterns} PARENT_SCOPE)
endfunction()

# The test properties that LABEL brings with it in this build.
function(sq_label_properties LABEL OUT)
  set(properties LABELS ${LABEL})
  # "gl": the test opens an OpenGL context, itself or in a program it starts. The GL driver leaks a
  # few one-time allocations and is unloaded before exit, so the leak report could neither name nor
  # suppress them: these tests run without leak detection under the sanitizers.
  if(LABEL STREQUAL "gl" AND SQ_SANITIZE)
    list(APPEND properties ENVIRONMENT "ASAN_OPTIONS=detect_leaks=0")
  endif()
  set(${OUT} ${properties} PARENT_SCOPE)
endfunction()
