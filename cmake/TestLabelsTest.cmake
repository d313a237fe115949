# Checks the test-label markers (cmake/TestLabels.cmake) on small made-up test files:
#   cmake -DWORK=DIR -P cmake/TestLabelsTest.cmake   (fails with the first case that went wrong)
include(${CMAKE_CURRENT_LIST_DIR}/TestLabels.cmake)
if(NOT WORK)
  message(FATAL_ERROR "give -DWORK=DIR, a scratch folder")
endif()
file(REMOVE_RECURSE ${WORK})

# NAME, the file's text, what the gl label must give.
function(expect NAME TEXT)
  file(WRITE ${WORK}/${NAME}.cpp "${TEXT}")
  sq_tests_labelled(gl ${WORK}/${NAME}.cpp got)
  if(NOT "${got}" STREQUAL "${ARGN}")
    message(FATAL_ERROR "${NAME}: got \"${got}\", expected \"${ARGN}\"")
  endif()
endfunction()

expect(one_test "TEST(A, Plain)\n{\n}\n// ctest-labels: gl\n// why it is so\nTEST_F(B, Window)\n{\n}\n" "B.Window")
expect(other_label "// ctest-labels: slow\nTEST(A, Long)\n{\n}\n")
expect(two_labels "// ctest-labels: slow gl\nTEST(A, Both)\n{\n}\n" "A.Both")
expect(parameterised "// ctest-labels: gl\nTEST_P(Cases, Draw)\n{\n}\n" "*Cases.Draw/*")
expect(fixture "// ctest-labels: gl\nclass Render : public testing::Test\n{\n};\nTEST_F(Render, Box)\n{\n}\n"
       "Render.*" "*Render.*/*")
expect(whole_file "// ctest-labels-file: gl\nTEST(Shot, Picture)\n{\n}\nTEST(Shot, Bad)\n{\n}\nTEST(Args, Bad)\n{\n}\n"
       "Shot.*" "*Shot.*/*" "Args.*" "*Args.*/*")
expect(none "TEST(A, Plain)\n{\n}\n")
message(STATUS "test labels: every case as expected")
