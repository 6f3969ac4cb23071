# Icon, version and manifest for a Windows program: one .rc per target from
# packaging/windows/program.rc.in. Elsewhere nothing happens.
function(findlark_windows_resources target description)
  if(NOT WIN32)
    return()
  endif()
  set(FINDLARK_RC_NAME ${target})
  set(FINDLARK_RC_DESCRIPTION ${description})
  set(FINDLARK_RC_ICON ${CMAKE_SOURCE_DIR}/packaging/windows/findlark.ico)
  set(manifest ${CMAKE_SOURCE_DIR}/packaging/windows/findlark.manifest)
  if(MSVC)
    # The MSVC linker merges a manifest given as a source into the one it writes itself.
    set(FINDLARK_RC_MANIFEST_LINE "")
    target_sources(${target} PRIVATE ${manifest})
  else()
    set(FINDLARK_RC_MANIFEST_LINE "1 24 \"${manifest}\"")
  endif()
  set(rc ${CMAKE_CURRENT_BINARY_DIR}/${target}.rc)
  configure_file(${CMAKE_SOURCE_DIR}/packaging/windows/program.rc.in ${rc} @ONLY)
  if(TARGET ${target})
    target_sources(${target} PRIVATE ${rc})
  else()
    # A program this build does not make (the window in the cross build): its resources are
    # still compiled, so they are known to build.
    add_library(${target}-resources OBJECT ${rc})
  endif()
endfunction()
