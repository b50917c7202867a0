# A ROM image is exactly 16384 bytes: the emulator reads that much and
# refuses a shorter file, and a longer one would hide code past the end.
file(SIZE "${IMAGE}" size)
if(NOT size EQUAL 16384)
  file(REMOVE "${IMAGE}")
  message(FATAL_ERROR "${IMAGE} is ${size} bytes, not 16384")
endif()
