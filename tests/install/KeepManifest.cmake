# An install from the build tree (cmake --install, CPack's staging) records
# what it put where in the build tree's install manifest, which
# scripts/uninstall.sh reads. A test that installs from the build tree sets
# the user's own manifest aside first and gives it back after, leaving none
# of its own (one of CPack's would name the package's /usr paths).
function(set_users_manifest_aside build)
  if(EXISTS ${build}/install_manifest.txt)
    file(RENAME ${build}/install_manifest.txt ${build}/install_manifest.txt.users)
  endif()
endfunction()

# Gives the user's manifest back; the test's own goes to `keep` where that is
# given, else away.
function(give_users_manifest_back build keep)
  if(EXISTS ${build}/install_manifest.txt)
    if(keep)
      file(RENAME ${build}/install_manifest.txt ${keep})
    else()
      file(REMOVE ${build}/install_manifest.txt)
    endif()
  endif()
  if(EXISTS ${build}/install_manifest.txt.users)
    file(RENAME ${build}/install_manifest.txt.users ${build}/install_manifest.txt)
  endif()
endfunction()
