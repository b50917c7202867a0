# Makes the Debian package of the build in BINARY_DIR into a scratch
# directory and checks it with dpkg-deb.
#
#   cmake -DBINARY_DIR=... -DFIRMWARE_DIR=... -DCPACK=... -DDPKG_DEB=... -P check_package.cmake

if(NOT DPKG_DEB)
  message("SKIP: dpkg-deb is not installed")
  cmake_language(EXIT 77)
endif()

set(out ${BINARY_DIR}/package-check)
file(REMOVE_RECURSE ${out})
file(MAKE_DIRECTORY ${out})
execute_process(COMMAND ${CPACK} -G DEB -B ${out} --config ${BINARY_DIR}/CPackConfig.cmake
  WORKING_DIRECTORY ${BINARY_DIR} RESULT_VARIABLE made OUTPUT_VARIABLE said ERROR_VARIABLE said)
if(NOT made EQUAL 0)
  message(FATAL_ERROR "cpack failed:\n${said}")
endif()
file(GLOB debs ${out}/*.deb)
list(LENGTH debs count)
if(NOT count EQUAL 1)
  message(FATAL_ERROR "cpack made ${count} packages, not one: ${debs}\n${said}")
endif()

# The files, without the directories, as dpkg-deb lists them.
execute_process(COMMAND ${DPKG_DEB} -c ${debs} OUTPUT_VARIABLE listing RESULT_VARIABLE listed)
if(NOT listed EQUAL 0)
  message(FATAL_ERROR "dpkg-deb -c failed on ${debs}")
endif()
string(REPLACE "\n" ";" lines "${listing}")
set(files "")
foreach(line ${lines})
  if(line MATCHES "^-.* \\./(.*)$")
    list(APPEND files ${CMAKE_MATCH_1})
  endif()
endforeach()
list(SORT files)
set(expected
  usr/bin/orvane
  usr/bin/orvane-disk
  usr/share/applications/orvane.desktop
  usr/share/icons/hicolor/scalable/apps/orvane.svg
  usr/share/man/man6/orvane.6
  usr/share/orvane/sam_rom0.rom
  usr/share/orvane/sam_rom1.rom)
list(SORT expected)
if(NOT files STREQUAL expected)
  message(FATAL_ERROR "the package holds\n  ${files}\nnot\n  ${expected}\n(dpkg-deb -c:\n${listing})")
endif()

# The ROM images are the test card this build assembled, byte for byte.
execute_process(COMMAND ${DPKG_DEB} -x ${debs} ${out}/root RESULT_VARIABLE unpacked)
if(NOT unpacked EQUAL 0)
  message(FATAL_ERROR "dpkg-deb -x failed on ${debs}")
endif()
foreach(rom sam_rom0.rom sam_rom1.rom)
  file(SHA256 ${out}/root/usr/share/orvane/${rom} packed)
  file(SHA256 ${FIRMWARE_DIR}/${rom} built)
  if(NOT packed STREQUAL built)
    message(FATAL_ERROR "usr/share/orvane/${rom} is not the test card of ${FIRMWARE_DIR}")
  endif()
endforeach()

# The packed program runs.
execute_process(COMMAND ${out}/root/usr/bin/orvane --version OUTPUT_VARIABLE version RESULT_VARIABLE ran)
if(NOT ran EQUAL 0 OR NOT version STREQUAL "Orvane v0.00\n")
  message(FATAL_ERROR "usr/bin/orvane --version: status ${ran}, \"${version}\"")
endif()

# Its control file: the name, and the libraries the programs link.
execute_process(COMMAND ${DPKG_DEB} -f ${debs} Package Depends OUTPUT_VARIABLE control)
foreach(want "Package: orvane" "liballegro4" "libsndfile1" "libx11-6")
  string(FIND "${control}" "${want}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the control file lacks ${want}:\n${control}")
  endif()
endforeach()
file(REMOVE_RECURSE ${out})
message(STATUS "${debs}: ${files}")
