# Builds the module without SIMD (and its kernel test) in DIR, with as many
# jobs as $JOBS asks (4 without it): the outer build's job count does not reach here.
set(jobs 4)
if(DEFINED ENV{JOBS})
  set(jobs $ENV{JOBS})
endif()
execute_process(COMMAND ${CMAKE_COMMAND} --build ${DIR} -j ${jobs} --target cellduel_web cellduel_wasm_tests
  RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "the build without SIMD failed")
endif()
