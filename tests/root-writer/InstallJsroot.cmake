# Installs the npm package jsroot into DIR unless it is there already. A failed
# install (no network) leaves the jsroot test to skip with its reason.
if(EXISTS ${DIR}/node_modules/jsroot/package.json)
  return()
endif()
file(MAKE_DIRECTORY ${DIR})
execute_process(COMMAND ${NPM} install --omit=optional --ignore-scripts --no-audit --no-fund jsroot
                WORKING_DIRECTORY ${DIR} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(WARNING "npm install jsroot failed (${status}): the jsroot test will skip")
endif()
