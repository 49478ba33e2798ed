# What the Windows programs are compiled for: size, except on the hot path.
#
# The installer carries its own code beside the payload, so every KiB of it
# counts against an installer made by a small stub. Each function gets its
# own section, so the programs' links can drop what nothing calls
# (--gc-sections); data keeps its sections, since MinGW would otherwise
# move zero-filled data into the file. Measured on the i686 installer's
# code (3.26 MB with -O3 throughout) with tools/program-size:
#   -Os off the hot path                        -0.70 MB
#   no unwind tables in the C libraries         -0.10 MB (and their unused
#                                               functions can then go)
#   the engine's cold files at -Os              -0.05 MB
# Link-time optimisation would take 0.20 MB more off the installer, but GCC
# 12 crashes on it unless the program is one partition, and then each link
# of an installer takes 19 s instead of 2 (the test build links about 30).
add_compile_options(-ffunction-sections)

# The extraction's hot path keeps the release level: the 7z decoder, the
# extraction core, and the engine's files that read the payload and write
# the files out.
set(KLP_HOT_SOURCES ArchiveExtraction.cpp FileByteSource.cpp LuaExtractFunctions.cpp PayloadScramble.cpp
    WinFileSystem.cpp)
set(KLP_SIZE_TARGETS lua curl mbedtls cjson pugixml minizip spdlog fmt klpbase uikit skinreader offer
    offerjson urlquery switchmap gentime iconchoice wizardstartup klpinstaller klplog klpuninstaller installer_main
    scriptengine)
# C libraries that no C++ exception passes through (every callback of ours
# that they call catches what it throws): no unwind tables.
set(KLP_NO_UNWIND_TARGETS curl mbedtls minizip lzmasdk cjson)

function(klp_apply_size_options)
  foreach(target IN LISTS KLP_SIZE_TARGETS)
    target_compile_options(${target} PRIVATE -Os)
  endforeach()
  foreach(target IN LISTS KLP_NO_UNWIND_TARGETS)
    target_compile_options(${target} PRIVATE -fno-asynchronous-unwind-tables -fno-unwind-tables)
  endforeach()
  get_target_property(sources scriptengine SOURCES)
  foreach(source IN LISTS sources)
    get_filename_component(name ${source} NAME)
    if(name IN_LIST KLP_HOT_SOURCES)
      set_property(SOURCE ${source} TARGET_DIRECTORY scriptengine APPEND PROPERTY COMPILE_OPTIONS -O3)
    endif()
  endforeach()
endfunction()
cmake_language(DEFER CALL klp_apply_size_options)
