# Writes the Debian package's copyright file (machine-readable, format 1.0)
# from assets/CREDITS.md: the program under the MIT licence, then every asset
# with its author and licence as the credits state them (a level picture's
# card thumbnail with it), then the text of every licence named.
#
#   j36_write_debian_copyright(<CREDITS.md> <licences dir> <LICENSE> <out>)

# The licence texts Debian keeps in /usr/share/common-licenses, by SPDX name.
set(J36_COMMON_LICENSES
    "Apache-2.0=Apache-2.0" "GPL-2.0-or-later=GPL-2" "GPL-3.0-or-later=GPL-3" "LGPL-3.0-only=LGPL-3"
    "MPL-2.0=MPL-2.0" "GFDL-1.2-or-later=GFDL-1.2" "CC0-1.0=CC0-1.0")
# The other licences' texts, from the assets' own licences folder.
set(J36_LICENCE_FILES
    "CC-BY-2.0=CC-BY-2.0.txt" "CC-BY-4.0=CC-BY-4.0.txt" "CC-BY-SA-3.0=CC-BY-SA-3.0.txt"
    "CC-BY-SA-4.0=CC-BY-SA-4.0.txt" "OFL-1.1=OFL-1.1.txt" "BSD-2-Clause=BSD-2-Clause.txt")

function(_j36_lookup list key out)
  set(${out} "" PARENT_SCOPE)
  foreach(pair IN LISTS ${list})
    string(FIND "${pair}" "=" eq)
    string(SUBSTRING "${pair}" 0 ${eq} k)
    if(k STREQUAL key)
      math(EXPR from "${eq} + 1")
      string(SUBSTRING "${pair}" ${from} -1 v)
      set(${out} "${v}" PARENT_SCOPE)
      return()
    endif()
  endforeach()
endfunction()

# A text as the body of a copyright field: every line indented, empty ones as " .".
function(_j36_indented text out)
  string(REPLACE "\r" "" text "${text}")
  string(REGEX REPLACE "\n+$" "" text "${text}")
  string(REPLACE ";" "\\;" text "${text}")
  string(REPLACE "\n" ";" lines "${text}")
  set(body "")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "[ \t]+$" "" line "${line}")
    if(line STREQUAL "")
      string(APPEND body " .\n")
    else()
      string(APPEND body " ${line}\n")
    endif()
  endforeach()
  set(${out} "${body}" PARENT_SCOPE)
endfunction()

function(j36_write_debian_copyright credits licences license_file out)
  file(STRINGS "${credits}" lines ENCODING UTF-8)
  set(stanzas "")
  set(used "")
  set(path "")
  foreach(line IN LISTS lines)
    if(line MATCHES "^- \\*\\*.*\\*\\* .* `([^`]+)`")
      set(path "${CMAKE_MATCH_1}")
    elseif(path AND line MATCHES "^  (.+)\\. Licence: (.+)$")
      set(holder "${CMAKE_MATCH_1}")
      set(licence "${CMAKE_MATCH_2}")
      if(licence MATCHES "^public domain")
        set(licence "public-domain")
      else()
        string(REGEX REPLACE " \\(\\[.*$" "" licence "${licence}")
        string(REGEX REPLACE "\\.$" "" licence "${licence}")
      endif()
      string(REPLACE " OR " " or " licence "${licence}")
      set(files "assets/${path}")
      if(path MATCHES "^levels/(.+)$")
        string(APPEND files " assets/levels/thumbs/${CMAKE_MATCH_1}.jpg")
      endif()
      string(APPEND stanzas "\nFiles: ${files}\nCopyright: ${holder}\nLicense: ${licence}\n")
      string(REPLACE " or " ";" names "${licence}")
      list(APPEND used ${names})
      set(path "")
    endif()
  endforeach()
  if(NOT stanzas)
    message(FATAL_ERROR "No asset credits found in ${credits}")
  endif()
  list(REMOVE_DUPLICATES used)
  list(SORT used)

  file(READ "${license_file}" mit)
  string(REGEX REPLACE "^MIT License\n\n[^\n]*\n\n" "" mit "${mit}")  # the notice below, without its title
  _j36_indented("${mit}" mit_body)
  set(text "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: jigsaw36
Upstream-Contact: The jigsaw36 developers
Comment: The program is MIT-licensed. The files under assets/ are installed
 in /usr/share/games/jigsaw36/; each keeps its own licence, as listed below
 and in assets/CREDITS.md (installed as /usr/share/games/jigsaw36/CREDITS.md).

Files: *
Copyright: 2026 The jigsaw36 developers
License: MIT
${stanzas}
Files: assets/licences/*
Copyright: The authors named in each text
License: verbatim
 Licence texts and copyright notices, copied unchanged from the Debian
 packages the assets come from, as their authors permit for verbatim copies.

License: MIT
${mit_body}")
  foreach(name IN LISTS used)
    _j36_lookup(J36_COMMON_LICENSES "${name}" common)
    _j36_lookup(J36_LICENCE_FILES "${name}" own)
    if(name STREQUAL "public-domain")
      string(APPEND text "\nLicense: public-domain\n The authors have placed these files in the public domain, as the credits\n state for each of them.\n")
    elseif(common)
      string(APPEND text "\nLicense: ${name}\n On Debian systems, the complete text of this licence is in\n /usr/share/common-licenses/${common}.\n")
    elseif(own AND EXISTS "${licences}/${own}")
      file(READ "${licences}/${own}" body)
      _j36_indented("${body}" body)
      string(APPEND text "\nLicense: ${name}\n${body}")
    else()
      message(FATAL_ERROR "No text for the licence ${name} (named in ${credits})")
    endif()
  endforeach()
  file(WRITE "${out}" "${text}")
endfunction()
