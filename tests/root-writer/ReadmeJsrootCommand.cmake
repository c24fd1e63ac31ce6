# Fails unless the document README names (docs/results.md) gives the jsroot install command that
# works without GitHub, pinned to VERSION, and no bare `npm install jsroot`.
file(READ ${README} text)
set(command "npm install --omit=optional --ignore-scripts jsroot@${VERSION}")
string(FIND "${text}" "${command}" at)
if(at EQUAL -1)
  message(FATAL_ERROR "${README} does not give the command '${command}'")
endif()
string(REGEX MATCH "npm install jsroot[^@]" bare "${text}")
if(bare)
  message(FATAL_ERROR "${README} still gives '${bare}', which fails without access to GitHub")
endif()
message(STATUS "${README} gives '${command}'")
