# cmake -DCASE=name -DEXPECT=regex -DLAYERS=VarnokLayers.cmake -DFIXTURE=dir -DWORK=dir -P check.cmake
# Configures and builds the fixture for one case; the case passes when the output matches
# EXPECT ("built" for a tree that must configure and build).
file(REMOVE_RECURSE ${WORK})
execute_process(
    COMMAND ${CMAKE_COMMAND} -S ${FIXTURE} -B ${WORK} -DCASE=${CASE} -DVARNOK_LAYERS=${LAYERS}
    RESULT_VARIABLE configured OUTPUT_VARIABLE out ERROR_VARIABLE err)
set(log "${out}${err}")
if(configured EQUAL 0)
    execute_process(COMMAND ${CMAKE_COMMAND} --build ${WORK}
                    RESULT_VARIABLE built OUTPUT_VARIABLE out ERROR_VARIABLE err)
    string(APPEND log "${out}${err}")
    if(built EQUAL 0)
        string(APPEND log "\nbuilt\n")
    endif()
endif()
if(NOT log MATCHES "${EXPECT}")
    message(FATAL_ERROR "case ${CASE}: expected '${EXPECT}', got:\n${log}")
endif()
