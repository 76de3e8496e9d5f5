# Builds the sample content folder:
#   <out>/data/file000000.dat + file*.dat   the indexed data files
#   (the six texture archives are zipped and indexed with them, with the images made from
#   content/textures/<archive>, and the effect
#   files compiled from content/effects, the scene files from content/scenes, the heightmaps
#   from content/terrain, the XML scene files from content/scenes/xml, the batch archives
#   from content/scenes/batches, the tracks generated from content/tracks, and the car and
#   traffic files from content/cars)
# Arguments: -DQXCONTENT=<tool> -DSWFMAKE=<tool> -DSRC=<content source dir> -DOUT=<content dir> -DSTAGE=<work dir>
# Runs a tool's command line; a failure stops the build with "<what> failed".
function(run_tool what)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${what} failed")
  endif()
endfunction()
# Runs the command line after COMMAND once for every source matching the pattern but those named
# after EXCEPT; in it <source> stands for the source and <name> for its name without the
# extension. A failure stops the build with "<what> <name> failed".
function(run_tool_on_each pattern what)
  cmake_parse_arguments(PARSE_ARGV 2 each "" "" "EXCEPT;COMMAND")
  file(GLOB sources ${pattern})
  foreach(source ${sources})
    get_filename_component(name ${source} NAME_WE)
    list(FIND each_EXCEPT "${name}" excepted)
    if(excepted EQUAL -1)
      set(command "")
      foreach(arg ${each_COMMAND})
        string(REPLACE "<source>" "${source}" arg "${arg}")
        string(REPLACE "<name>" "${name}" arg "${arg}")
        list(APPEND command "${arg}")
      endforeach()
      run_tool("${what} ${name}" ${command})
    endif()
  endforeach()
endfunction()
file(REMOVE_RECURSE ${STAGE})
file(MAKE_DIRECTORY ${STAGE})
file(COPY ${SRC}/data/ DESTINATION ${STAGE})
# The car and traffic pack files from the catalogue's description (content/cars), with the car
# models beside them; the models' images join the car texture archive.
file(REMOVE_RECURSE ${STAGE}_archives/carTextures)
file(COPY ${SRC}/archives/carTextures/ DESTINATION ${STAGE}_archives/carTextures)
run_tool("writing the car files" ${QXCONTENT} cars ${SRC}/cars/Cars.json ${STAGE} ${STAGE}_archives/carTextures)
# The engine sound sets of the race's engine sounds (docs/race-sounds.md).
run_tool("writing the engine sound sets"
         ${QXCONTENT} enginesounds ${SRC}/sound/EngineSoundSets.json ${STAGE}/EngineSoundSets.bin)
file(GLOB archives LIST_DIRECTORIES true ${SRC}/archives/*)
foreach(a ${archives})
  if(IS_DIRECTORY ${a})
    get_filename_component(name ${a} NAME)
    # Procedural images (content/textures/<archive>/*.json, `qxcontent texture`) join the archive's
    # files as <name>.tga.
    file(GLOB images ${SRC}/textures/${name}/*.json)
    if(images)
      set(staged ${STAGE}_archives/${name})
      # The car texture archive was staged above with the car models' images.
      if(NOT name STREQUAL "carTextures")
        file(REMOVE_RECURSE ${staged})
        file(COPY ${a}/ DESTINATION ${staged})
      endif()
      run_tool_on_each(${SRC}/textures/${name}/*.json "making the image"
                       COMMAND ${QXCONTENT} texture <source> ${staged}/<name>.tga)
      set(a ${staged})
    elseif(IS_DIRECTORY ${STAGE}_archives/${name})
      set(a ${STAGE}_archives/${name})
    endif()
    run_tool("zipping ${name}" ${QXCONTENT} zip ${a} ${STAGE}/${name}.zip)
  endif()
endforeach()
# Runs `qxcontent <command> <source> [extra args] <staged output>` for every source matching the
# pattern; the output is the source's name with the given extension.
function(build_each pattern command extension what)
  run_tool_on_each(${pattern} "${what}" COMMAND ${QXCONTENT} ${command} <source> ${ARGN} ${STAGE}/<name>.${extension})
endfunction()
# Effect files (DefaultEffects.bdae, ShadowVolume.bdae, ...) from their JSON + GLSL sources.
build_each(${SRC}/effects/*.json effects bdae "compiling the effects of")
# Scene files from their descriptions (content/scenes).
build_each(${SRC}/scenes/*.json scene bdae "compiling the scene")
# The race cars' effect scenes (wheel smoke, debris and sparks, nitro fires and flames, damage and
# impact), compiled the same way from content/scenes/cars.
build_each(${SRC}/scenes/cars/*.json scene bdae "compiling the car effect scene")
# Bitmap font images (font_simple1.bmp, the GUI skin's font) from content/fonts.
build_each(${SRC}/fonts/*.json bitmapfont bmp "writing the bitmap font")
# Terrain heightmaps (Hills.png, ...) from their descriptions of hills.
build_each(${SRC}/terrain/*.json heightmap png "making the heightmap")
# XML scene files written by the engine from their descriptions (content/scenes/xml); the
# heightmaps they name are read from the staged data folder.
build_each(${SRC}/scenes/xml/*.json xmlscene xml "writing the XML scene" ${STAGE})
# Batch mesh archives written by the engine from descriptions of coloured quads.
build_each(${SRC}/scenes/batches/*.json batches batch "writing the batch archive")
# Generated tracks (content/tracks): each description's five track files and their textures.
# Benchmark.json is the benchmarks' large track and is not shipped.
run_tool_on_each(${SRC}/tracks/*.json "generating the track" EXCEPT Benchmark
                 COMMAND ${QXCONTENT} track <source> ${STAGE})
# The text packs (ID.bar and the nine language files) from the text table (content/text).
run_tool("writing the text packs" ${QXCONTENT} textpacks ${SRC}/text ${STAGE})
# The career tables (file01c.bin, file01e.bin) from content/career, checked against the tracks.
run_tool("writing the career tables" ${QXCONTENT} career ${SRC}/career/Career.json ${STAGE} --tracks ${SRC}/tracks)
# Flash movies (menus, head-up display) from their descriptions (content/flash/*.txt) with swfmake;
# each becomes <name>.swf in the data folder.
run_tool_on_each(${SRC}/flash/*.txt "compiling the movie" COMMAND ${SWFMAKE} build <source> ${STAGE}/<name>.swf)
# The menus' device fonts (scripts/install-deps.sh installs their packages), under the names of the
# game's font table (docs/menu-movies.md).
set(menu_fonts
  "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf=DejaVuSans-Bold.ttf=fonts-dejavu-core"
  "/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf=IPAGothic.ttf=fonts-ipafont-gothic"
  "/usr/share/fonts/truetype/wqy/wqy-zenhei.ttc=wqyzenhei.ttf=fonts-wqy-zenhei"
  "/usr/share/fonts/truetype/nanum/NanumGothic.ttf=NanumGothic.ttf=fonts-nanum"
  "/usr/share/fonts/truetype/ttf-bitstream-vera/Vera.ttf=Vera.ttf=ttf-bitstream-vera"
  "/usr/share/fonts/truetype/ttf-bitstream-vera/VeraBd.ttf=Vera-Bold.ttf=ttf-bitstream-vera")
foreach(entry ${menu_fonts})
  string(REPLACE "=" ";" parts "${entry}")
  list(GET parts 0 from)
  list(GET parts 1 to)
  list(GET parts 2 package)
  if(NOT EXISTS ${from})
    message(FATAL_ERROR "the menu font ${from} is missing: install the Debian package ${package} (scripts/install-deps.sh)")
  endif()
  configure_file(${from} ${STAGE}/${to} COPYONLY)
endforeach()
# The project's menu movies: each JSON description under content/menus is expanded by
# `qxcontent menu` into one swfmake description per stage variant, compiled like the movies above;
# their captions are sized for the longest of their texts in the fonts copied above.
file(REMOVE_RECURSE ${STAGE}_menus)
run_tool_on_each(${SRC}/menus/*.json "expanding the menu movie"
                 COMMAND ${QXCONTENT} menu <source> ${STAGE}_menus --texts ${SRC}/text --fonts ${STAGE})
run_tool_on_each(${STAGE}_menus/*.txt "compiling the menu movie" COMMAND ${SWFMAKE} build <source> ${STAGE}/<name>.swf)
# The promotion page's images: plain PNG files of the bundle's IGP_RES folder (read by path).
file(REMOVE_RECURSE ${OUT}/IGP_RES)
file(MAKE_DIRECTORY ${OUT}/IGP_RES)
run_tool_on_each(${SRC}/igp/*.json "painting the promotion image"
                 COMMAND ${QXCONTENT} texture <source> ${OUT}/IGP_RES/<name>.png)
# The social portal's images and its oconf.bar: plain files of the portal resource folder
# KVLIVE_RES_IPAD (read by path). The oconf.bar holds the game's keys only: the player server's
# and the portal web application's addresses (XPlayerURL, PortalURL) are deployment data.
file(REMOVE_RECURSE ${OUT}/KVLIVE_RES_IPAD)
file(MAKE_DIRECTORY ${OUT}/KVLIVE_RES_IPAD)
run_tool_on_each(${SRC}/portal/*.json "painting the portal image"
                 COMMAND ${QXCONTENT} texture <source> ${OUT}/KVLIVE_RES_IPAD/<name>.png)
file(COPY ${SRC}/portal/oconf.bar DESTINATION ${OUT}/KVLIVE_RES_IPAD)
# The tracking event templates: a plain file of the data folder (read by path, not indexed).
file(COPY ${SRC}/tracking/eventParameters.xml DESTINATION ${OUT})
# The player client's online constants: a plain file read by path (no server address in it).
run_tool("writing the online constants" ${QXCONTENT} onlineconf ${SRC}/online/oconf.json ${OUT}/oconf.bar)
# The local store's product list (--store local): a plain file read by path.
file(COPY ${SRC}/store/products.json DESTINATION ${OUT}/store)
# The data folder is made anew, except for the sound bank, which its own step writes there.
file(GLOB old_data ${OUT}/data/*)
list(FILTER old_data EXCLUDE REGEX "/file00a\\.bin$")
if(old_data)
  file(REMOVE_RECURSE ${old_data})
endif()
file(MAKE_DIRECTORY ${OUT}/data)
run_tool("indexing the data folder" ${QXCONTENT} index ${STAGE} ${OUT}/data)
# The start-up logo shown while a second screen is attached: data/l.png, read by path.
run_tool("painting the start-up logo" ${QXCONTENT} texture ${SRC}/logo/l.json ${OUT}/data/l.png)
