# Puts the page together: web/page.html with its CSS, its script and the
# worker's script (the program's module, hash-wasm's SHA-256 as npm installed
# it, then web/worker.js) written in.
#
#   cmake -DSOURCE=web -DCORE=morvel-core.js -DSHA256=.../hash-wasm/dist/sha256.umd.min.js -DVERSION=1.1.0
#         -DOUTPUT=morvel-freq.html -P assemble_page.cmake

foreach(var SOURCE CORE SHA256 VERSION OUTPUT)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "assemble_page.cmake needs -D${var}=")
  endif()
endforeach()

file(READ ${SOURCE}/page.html page)
file(READ ${SOURCE}/page.css css)
file(READ ${SOURCE}/page.js script)
file(READ ${SOURCE}/worker.js worker)
file(READ ${CORE} core)
file(READ ${SHA256} sha256)

# Each text stands inside a <style> or <script> element, which ends at the
# first "</style" or "</script" and treats "<!--" specially: none may hold them.
foreach(part css script worker core sha256)
  string(TOLOWER "${${part}}" lower)
  foreach(bad "</script" "</style" "<!--")
    string(FIND "${lower}" "${bad}" at)
    if(NOT at EQUAL -1)
      message(FATAL_ERROR "The page's ${part} text holds \"${bad}\" at ${at}: it cannot be inlined as it is")
    endif()
  endforeach()
endforeach()

# Each marker stands once in the page.
foreach(marker "/* page.css */" "/* worker.js */" "/* page.js */" "@MORVEL_VERSION@")
  string(FIND "${page}" "${marker}" first)
  string(FIND "${page}" "${marker}" last REVERSE)
  if(first EQUAL -1 OR NOT first EQUAL last)
    message(FATAL_ERROR "web/page.html must hold ${marker} once")
  endif()
endforeach()

string(REPLACE "@MORVEL_VERSION@" "${VERSION}" page "${page}")
string(REPLACE "/* page.css */" "${css}" page "${page}")
string(REPLACE "/* page.js */" "${script}" page "${page}")
string(REPLACE "/* worker.js */" "${core}\n${sha256}\n${worker}" page "${page}")
file(WRITE ${OUTPUT}.part "${page}")
file(RENAME ${OUTPUT}.part ${OUTPUT})
file(SIZE ${OUTPUT} size)
message(STATUS "${OUTPUT}: ${size} bytes")
