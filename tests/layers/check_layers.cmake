# Reads every #include "area/file.h" under src/ and fails when a file
# includes one of a level above its own. The levels, from the bottom up:
#   geometry src/sam/frame_geometry.h (the raster in T-states; constants only)
#   memory   src/sam/memory.*
#   disk     src/disk/*
#   sound    src/sound/*
#   video    src/video/*
#   cpu      src/cpu/*
#   machine  src/sam/events.*, keyboard.*, pc_keys.*, ports.*, processor.*,
#            settings.*, interrupts.*, machine_bus.h, frame_run.h
#   files    src/files/* (the host's files: disks, printer, recording, PNG)
#   shell    src/sam/shell.*, face.h, frame.h, frame_loop.cpp,
#            command_line.*, main.cpp
#   faces    src/host/* (the window) and src/headless/*, side by side: the
#            shell reaches them only through the hooks of sam/face.h, and
#            neither includes the other
# Nothing outside src/host includes a file of it. A new area gets a level
# here and in doc/ARCHITECTURE.md.
#
#   cmake -DSOURCE_DIR=<project> -P check_layers.cmake

function(level_of path out)
  if(path MATCHES "^sam/frame_geometry\\.h$")
    set(level geometry)
  elseif(path MATCHES "^sam/memory\\.")
    set(level memory)
  elseif(path MATCHES "^disk/")
    set(level disk)
  elseif(path MATCHES "^sound/")
    set(level sound)
  elseif(path MATCHES "^video/")
    set(level video)
  elseif(path MATCHES "^sam/(events|keyboard|pc_keys|ports|processor|settings|interrupts|machine_bus|frame_run)\\.")
    set(level machine)
  elseif(path MATCHES "^cpu/")
    set(level cpu)
  elseif(path MATCHES "^files/")
    set(level files)
  elseif(path MATCHES "^host/")
    set(level host)
  elseif(path MATCHES "^headless/")
    set(level headless)
  elseif(path MATCHES "^sam/(shell\\.|face\\.h|frame\\.h|frame_loop\\.cpp|command_line\\.|main\\.cpp)")
    set(level shell)
  else()
    set(level unknown)
  endif()
  set(${out} ${level} PARENT_SCOPE)
endfunction()

# What each level may include besides itself.
set(allowed_geometry "")
set(allowed_memory "")
set(allowed_disk "")
set(allowed_sound geometry)
set(allowed_video geometry memory)
set(allowed_machine geometry memory disk sound video cpu)
set(allowed_cpu "")
set(allowed_files geometry memory disk sound video machine)
set(allowed_shell geometry memory disk sound video machine cpu files)
set(allowed_host geometry memory disk sound video machine cpu files shell)
set(allowed_headless geometry memory disk sound video machine cpu files shell)

file(GLOB_RECURSE sources RELATIVE ${SOURCE_DIR}/src ${SOURCE_DIR}/src/*.h ${SOURCE_DIR}/src/*.cpp)
set(faults "")
foreach(file ${sources})
  level_of(${file} level)
  if(level STREQUAL "unknown")
    string(APPEND faults "  ${file}: in no level\n")
    continue()
  endif()
  file(STRINGS ${SOURCE_DIR}/src/${file} includes REGEX "^#include \"[a-z_]+/[a-z_]+\\.h\"")
  foreach(line ${includes})
    string(REGEX REPLACE "^#include \"([^\"]+)\".*" "\\1" target ${line})
    level_of(${target} target_level)
    if(target_level STREQUAL level)
      continue()
    endif()
    list(FIND allowed_${level} ${target_level} found)
    if(found EQUAL -1)
      string(APPEND faults "  ${file} (${level}) includes ${target} (${target_level})\n")
    endif()
  endforeach()
endforeach()

if(faults)
  message(FATAL_ERROR "includes against the levels:\n${faults}")
endif()
list(LENGTH sources count)
message(STATUS "${count} files, every include within its level or below")
