# The one version of a build: the project's, with the commit it was built from, so two builds
# can be told apart ("1.0.0+g1a2b3c4d5e6f"; "+unknown" outside a git checkout). A new commit or
# checkout configures the build again, so the version never lags the code.
find_package(Git QUIET)
set(SONAQ_COMMIT unknown)
if(GIT_FOUND)
  execute_process(COMMAND ${GIT_EXECUTABLE} rev-parse --short=12 HEAD
                  WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
                  OUTPUT_VARIABLE commit OUTPUT_STRIP_TRAILING_WHITESPACE
                  RESULT_VARIABLE failed ERROR_QUIET)
  if(NOT failed)
    set(SONAQ_COMMIT g${commit})
    execute_process(COMMAND ${GIT_EXECUTABLE} rev-parse --absolute-git-dir
                    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
                    OUTPUT_VARIABLE git_dir OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(EXISTS ${git_dir}/logs/HEAD)
      set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${git_dir}/logs/HEAD)
    endif()
  endif()
endif()
set(SONAQ_FULL_VERSION ${PROJECT_VERSION}+${SONAQ_COMMIT})

# sonaq_version_resource(TARGET PRODUCT_NAME DESCRIPTION ORIGINAL_FILE_NAME FILE_TYPE)
# Gives a Windows binary the VERSIONINFO resource that its file properties show.
function(sonaq_version_resource target product description original type)
  set(SONAQ_RC_PRODUCT ${product})
  set(SONAQ_RC_DESCRIPTION ${description})
  set(SONAQ_RC_ORIGINAL ${original})
  set(SONAQ_RC_TYPE ${type})
  set(rc ${CMAKE_CURRENT_BINARY_DIR}/${target}_version.rc)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/version.rc.in ${rc} @ONLY)
  target_sources(${target} PRIVATE ${rc})
endfunction()
