# Installs the npm package jsroot VERSION into DIR unless that version is there
# already, with the command docs/results.md gives (the optional native modules, whose
# install scripts download from GitHub, left out). A failed install (no
# network) leaves the jsroot test to skip with its reason.
set(package ${DIR}/node_modules/jsroot/package.json)
if(EXISTS ${package})
  file(READ ${package} manifest)
  string(JSON installed GET "${manifest}" version)
  if(installed STREQUAL VERSION)
    return()
  endif()
endif()
file(MAKE_DIRECTORY ${DIR})
execute_process(COMMAND ${NPM} install --omit=optional --ignore-scripts --no-audit --no-fund
                        jsroot@${VERSION}
                WORKING_DIRECTORY ${DIR} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(WARNING "npm install jsroot@${VERSION} failed (${status}): the jsroot test will skip")
endif()
