# Sanitizers for every target of the build, chosen by one cache variable that presets set.
set(TEVI_SANITIZERS "" CACHE STRING
  "Sanitizers every target is built with, as for -fsanitize= (such as address,undefined); empty for none")
if(TEVI_SANITIZERS)
  # Any finding ends the run, so that a test or a fuzzer cannot pass over it.
  add_compile_options(-fsanitize=${TEVI_SANITIZERS} -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(-fsanitize=${TEVI_SANITIZERS})
endif()
