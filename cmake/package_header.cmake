# cmake -DIN=header -DOUT=copy -P package_header.cmake: the copy of a public
# header that a door gets installed. Its includes of the tree's own headers
# ("door/control.h", "vesk/version.h") become includes by the package's name
# (<vesk/door/control.h>, <vesk/version.h>), so that an installed header
# finds its neighbours through <prefix>/include alone and never a door's own
# header of the same name.
file(READ "${IN}" text)
string(REGEX REPLACE
  "#include \"((door|term|session|platform|screen|serial|bbsdata|tests)/[^\"\n]*)\""
  "#include <vesk/\\1>" text "${text}")
string(REGEX REPLACE "#include \"(vesk/[^\"\n]*)\"" "#include <\\1>" text "${text}")
file(WRITE "${OUT}" "${text}")
