# The portable player: what a built game needs beyond a desktop's baseline
# (the C and C++ runtime, OpenGL/EGL, libX11, and what SDL loads itself:
# Wayland, the X11 extensions, ALSA, PulseAudio) is linked in from static
# archives. GTK, WebKitGTK, FFmpeg, ENet and FluidSynth are loaded when a
# game first wants them. SDL2, SDL2_mixer, SDL2_image and libepoxy come from
# scripts/portable-deps, built from Debian's sources so that they load their
# own dependencies at run time; the rest are Debian's static archives.

set(KESTREL_PORTABLE_DEPS "" CACHE PATH
    "Where scripts/portable-deps put the static SDL2, SDL2_mixer, SDL2_image and libepoxy")
if(NOT KESTREL_PORTABLE_DEPS)
  execute_process(COMMAND ${PROJECT_SOURCE_DIR}/scripts/portable-deps
                  OUTPUT_VARIABLE deps OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "The portable player's libraries could not be made (scripts/portable-deps)")
  endif()
  set(KESTREL_PORTABLE_DEPS ${deps} CACHE PATH
      "Where scripts/portable-deps put the static SDL2, SDL2_mixer, SDL2_image and libepoxy" FORCE)
endif()
set(ENV{PKG_CONFIG_PATH} "${KESTREL_PORTABLE_DEPS}/lib/pkgconfig:$ENV{PKG_CONFIG_PATH}")

# Libraries that every desktop has, linked as shared libraries.
set(baseline m dl pthread rt c stdc++ gcc gcc_s GL EGL X11)

# The static archive of a library named as pkg-config names it ("png16");
# stops with the package to install when it is missing.
function(kestrel_static_archive name dirs out)
  find_library(KESTREL_ARCHIVE_${name} NAMES lib${name}.a HINTS ${dirs} NO_CACHE)
  if(NOT KESTREL_ARCHIVE_${name})
    find_library(shared NAMES ${name} HINTS ${dirs} NO_CACHE)
    set(package "the development package of lib${name}")
    if(shared)
      execute_process(COMMAND dpkg-query -S ${shared} OUTPUT_VARIABLE owner ERROR_QUIET)
      string(REGEX MATCH "^[^:]+" owner "${owner}")
      if(owner)
        set(package "the Debian package ${owner}")
      endif()
    endif()
    message(FATAL_ERROR "The portable player needs the static archive lib${name}.a: "
                        "install ${package} (scripts/setup installs what the build needs)")
  endif()
  set(${out} ${KESTREL_ARCHIVE_${name}} PARENT_SCOPE)
endfunction()

# Every library the platform layer links, as static archives in link order,
# and the baseline libraries they need.
pkg_check_modules(KESTREL_STATIC REQUIRED
  sdl2 epoxy freetype2 fontconfig libffi sqlite3 imgui libpng libgif zlib)
# The mixer and the image loader come without pkg-config files; built with
# their own decoders, they need nothing but SDL.
set(archives)
foreach(name SDL2_mixer SDL2_image)
  set(archive ${KESTREL_PORTABLE_DEPS}/lib/lib${name}.a)
  if(NOT EXISTS ${archive})
    message(FATAL_ERROR "${archive} is missing: remove ${KESTREL_PORTABLE_DEPS} and configure again")
  endif()
  list(APPEND archives ${archive})
endforeach()
set(shared)
foreach(name IN LISTS KESTREL_STATIC_STATIC_LIBRARIES)
  if(name IN_LIST baseline)
    list(APPEND shared ${name})
  else()
    kestrel_static_archive(${name} "${KESTREL_STATIC_STATIC_LIBRARY_DIRS}" archive)
    # A library named twice must come after the last that needs it.
    list(REMOVE_ITEM archives ${archive})
    list(APPEND archives ${archive})
  endif()
endforeach()
list(REMOVE_DUPLICATES shared)
list(TRANSFORM shared PREPEND "-l")
set(KESTREL_PORTABLE_LIBRARIES ${archives} ${shared})
# Only what is called stays a load-time dependency.
add_link_options(LINKER:--as-needed)
message(STATUS "The portable player links ${KESTREL_PORTABLE_LIBRARIES}")

# Links the libraries' headers, but the static archives, for the portable
# player. The properties are read here: imported targets are seen only in
# the folder that found them.
function(kestrel_link_libraries target scope)
  foreach(library IN LISTS ARGN)
    if(NOT TARGET ${library})
      target_link_libraries(${target} ${scope} ${library})
      continue()
    endif()
    get_target_property(directories ${library} INTERFACE_INCLUDE_DIRECTORIES)
    if(directories)
      target_include_directories(${target} SYSTEM ${scope} ${directories})
    endif()
    get_target_property(options ${library} INTERFACE_COMPILE_OPTIONS)
    if(options)
      target_compile_options(${target} ${scope} ${options})
    endif()
    get_target_property(definitions ${library} INTERFACE_COMPILE_DEFINITIONS)
    if(definitions)
      target_compile_definitions(${target} ${scope} ${definitions})
    endif()
  endforeach()
  target_link_libraries(${target} ${scope} ${KESTREL_PORTABLE_LIBRARIES})
endfunction()
