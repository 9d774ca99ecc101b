# UI scripts run against the app: each test starts `zedezada --headless` on a fresh data folder
# (shared by the test's scripts, run one after the other) and keeps its screenshots, dumps and
# output in ${CMAKE_BINARY_DIR}/artifacts/e2e/<test>/.
#
# zedezada_add_e2e(NAME name SCRIPTS first.txt [second.txt ...] [SIZE WxH] [CHECK_CREDENTIALS_AFTER n]
#                  [FILES path ...] [DAMAGE_CHECK])
# FILES are copied beside the scripts (photos for the driver's `photo`).
# DAMAGE_CHECK: every frame drawn by damage is drawn whole as well and the two compared byte for
# byte; a frame that differs fails the script at the command that drew it.
# CHECK_CREDENTIALS_AFTER n: after the n-th script, the stored login hash must be in its own
# file of mode 0600 and nowhere else.
function(zedezada_add_e2e)
  cmake_parse_arguments(E "DAMAGE_CHECK" "NAME;SIZE;CHECK_CREDENTIALS_AFTER" "SCRIPTS;FILES" ${ARGN})
  if(NOT TARGET zedezada)
    return()
  endif()
  set(args --app $<TARGET_FILE:zedezada> --artifacts ${CMAKE_BINARY_DIR}/artifacts/e2e/${E_NAME})
  if(E_SIZE)
    list(APPEND args --size ${E_SIZE})
  endif()
  if(E_CHECK_CREDENTIALS_AFTER)
    list(APPEND args --check-credentials-after ${E_CHECK_CREDENTIALS_AFTER})
  endif()
  foreach(file ${E_FILES})
    list(APPEND args --file ${file})
  endforeach()
  foreach(script ${E_SCRIPTS})
    list(APPEND args ${CMAKE_CURRENT_SOURCE_DIR}/${script})
  endforeach()
  add_test(NAME e2e_${E_NAME} COMMAND ${CMAKE_SOURCE_DIR}/tests/e2e/run-scripts.sh ${args})
  set_tests_properties(e2e_${E_NAME} PROPERTIES LABELS e2e TIMEOUT 120)
  if(E_DAMAGE_CHECK)
    # Every frame is drawn twice and read back twice.
    set_tests_properties(e2e_${E_NAME} PROPERTIES ENVIRONMENT ZEDEZADA_DAMAGE_CHECK=1 TIMEOUT 300)
  endif()
endfunction()
