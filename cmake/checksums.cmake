# Run at install, after the files are in place (and stripped): writes SHA256SUMS beside them, in
# the form `sha256sum -c` reads.
set(root "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")
file(GLOB files RELATIVE ${root} ${root}/*)
list(REMOVE_ITEM files SHA256SUMS)
list(SORT files)
set(sums "")
foreach(name ${files})
  file(SHA256 ${root}/${name} sum)
  string(APPEND sums "${sum}  ${name}\n")
endforeach()
file(WRITE ${root}/SHA256SUMS "${sums}")
