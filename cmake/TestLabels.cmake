# Test labels come from the tests themselves: a line "// ctest-labels: NAME..." right above a
# TEST, TEST_F or TEST_P line gives that test the labels (ctest -L NAME runs them). What a label
# means for a test's run is decided here, by the label, never by the test's name.

# The gtest names (Suite.Name; parameterised tests as patterns) in SOURCES marked with LABEL.
function(sq_tests_labelled LABEL SOURCES OUT)
  set(names)
  foreach(src IN LISTS SOURCES)
    # A marker added or removed must reach the test list: the sources are inputs of the configure step.
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${src})
    file(STRINGS ${src} lines REGEX "^// ctest-labels:|^TEST(_F|_P)?\\(")
    set(marked FALSE)
    foreach(line IN LISTS lines)
      if(line MATCHES "^// ctest-labels:")
        if(line MATCHES "^// ctest-labels:(.* )?${LABEL}( .*)?$")
          set(marked TRUE)
        endif()
      elseif(marked)
        if(NOT line MATCHES "^(TEST|TEST_F|TEST_P)\\(([A-Za-z0-9_]+), *([A-Za-z0-9_]+)\\)")
          message(FATAL_ERROR "${src}: a \"// ctest-labels:\" line stands above \"${line}\"; it must stand right "
                              "above a one-line TEST, TEST_F or TEST_P")
        endif()
        if(CMAKE_MATCH_1 STREQUAL "TEST_P")
          list(APPEND names "*${CMAKE_MATCH_2}.${CMAKE_MATCH_3}/*")
        else()
          list(APPEND names "${CMAKE_MATCH_2}.${CMAKE_MATCH_3}")
        endif()
        set(marked FALSE)
      endif()
    endforeach()
  endforeach()
  set(${OUT} ${names} PARENT_SCOPE)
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
