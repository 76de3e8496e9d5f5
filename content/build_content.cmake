# Builds the sample content folder:
#   <out>/data/file000000.dat + file*.dat   the indexed data files
#   (the six texture archives are zipped and indexed with them, with the images made from
#   content/textures/<archive>, and the effect
#   files compiled from content/effects, the scene files from content/scenes, the heightmaps
#   from content/terrain, the XML scene files from content/scenes/xml, the batch archives
#   from content/scenes/batches, the tracks generated from content/tracks, and the car and
#   traffic files from content/cars)
# Arguments: -DQXCONTENT=<tool> -DSWFMAKE=<tool> -DSRC=<content source dir> -DOUT=<content dir> -DSTAGE=<work dir>
file(REMOVE_RECURSE ${STAGE})
file(MAKE_DIRECTORY ${STAGE})
file(COPY ${SRC}/data/ DESTINATION ${STAGE})
# The car and traffic pack files from the catalogue's description (content/cars), with the car
# models beside them; the models' images join the car texture archive.
file(REMOVE_RECURSE ${STAGE}_archives/carTextures)
file(COPY ${SRC}/archives/carTextures/ DESTINATION ${STAGE}_archives/carTextures)
execute_process(COMMAND ${QXCONTENT} cars ${SRC}/cars/Cars.json ${STAGE} ${STAGE}_archives/carTextures RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "writing the car files failed")
endif()
# The engine sound sets of the race's engine sounds (docs/race-sounds.md).
execute_process(COMMAND ${QXCONTENT} enginesounds ${SRC}/sound/EngineSoundSets.json ${STAGE}/EngineSoundSets.bin
                RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "writing the engine sound sets failed")
endif()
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
      foreach(image ${images})
        get_filename_component(image_name ${image} NAME_WE)
        execute_process(COMMAND ${QXCONTENT} texture ${image} ${staged}/${image_name}.tga RESULT_VARIABLE rc)
        if(NOT rc EQUAL 0)
          message(FATAL_ERROR "making the image ${image_name} failed")
        endif()
      endforeach()
      set(a ${staged})
    elseif(IS_DIRECTORY ${STAGE}_archives/${name})
      set(a ${STAGE}_archives/${name})
    endif()
    execute_process(COMMAND ${QXCONTENT} zip ${a} ${STAGE}/${name}.zip RESULT_VARIABLE rc)
    if(NOT rc EQUAL 0)
      message(FATAL_ERROR "zipping ${name} failed")
    endif()
  endif()
endforeach()
# Runs `qxcontent <command> <source> [extra args] <staged output>` for every source matching the
# pattern; the output is the source's name with the given extension.
function(build_each pattern command extension what)
  file(GLOB sources ${pattern})
  foreach(source ${sources})
    get_filename_component(name ${source} NAME_WE)
    execute_process(COMMAND ${QXCONTENT} ${command} ${source} ${ARGN} ${STAGE}/${name}.${extension}
                    RESULT_VARIABLE rc)
    if(NOT rc EQUAL 0)
      message(FATAL_ERROR "${what} ${name} failed")
    endif()
  endforeach()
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
file(GLOB track_sources ${SRC}/tracks/*.json)
foreach(source ${track_sources})
  get_filename_component(name ${source} NAME_WE)
  if(NOT name STREQUAL "Benchmark")
    execute_process(COMMAND ${QXCONTENT} track ${source} ${STAGE} RESULT_VARIABLE rc)
    if(NOT rc EQUAL 0)
      message(FATAL_ERROR "generating the track ${name} failed")
    endif()
  endif()
endforeach()
# The text packs (ID.bar and the nine language files) from the text table (content/text).
execute_process(COMMAND ${QXCONTENT} textpacks ${SRC}/text ${STAGE} RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "writing the text packs failed")
endif()
# The career tables (file01c.bin, file01e.bin) from content/career, checked against the tracks.
execute_process(COMMAND ${QXCONTENT} career ${SRC}/career/Career.json ${STAGE} --tracks ${SRC}/tracks RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "writing the career tables failed")
endif()
# Flash movies (menus, head-up display) from their descriptions (content/flash/*.txt) with swfmake;
# each becomes <name>.swf in the data folder.
file(GLOB flash_sources ${SRC}/flash/*.txt)
foreach(source ${flash_sources})
  get_filename_component(name ${source} NAME_WE)
  execute_process(COMMAND ${SWFMAKE} build ${source} ${STAGE}/${name}.swf RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "compiling the movie ${name} failed")
  endif()
endforeach()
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
file(GLOB menu_sources ${SRC}/menus/*.json)
foreach(source ${menu_sources})
  get_filename_component(name ${source} NAME_WE)
  execute_process(COMMAND ${QXCONTENT} menu ${source} ${STAGE}_menus --texts ${SRC}/text --fonts ${STAGE}
                  RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "expanding the menu movie ${name} failed")
  endif()
endforeach()
file(GLOB menu_descriptions ${STAGE}_menus/*.txt)
foreach(source ${menu_descriptions})
  get_filename_component(name ${source} NAME_WE)
  execute_process(COMMAND ${SWFMAKE} build ${source} ${STAGE}/${name}.swf RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "compiling the menu movie ${name} failed")
  endif()
endforeach()
# The promotion page's images: plain PNG files of the bundle's IGP_RES folder (read by path).
file(REMOVE_RECURSE ${OUT}/IGP_RES)
file(MAKE_DIRECTORY ${OUT}/IGP_RES)
file(GLOB igp_sources ${SRC}/igp/*.json)
foreach(source ${igp_sources})
  get_filename_component(name ${source} NAME_WE)
  execute_process(COMMAND ${QXCONTENT} texture ${source} ${OUT}/IGP_RES/${name}.png RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "painting the promotion image ${name} failed")
  endif()
endforeach()
# The social portal's images and its oconf.bar: plain files of the portal resource folder
# KVLIVE_RES_IPAD (read by path). The oconf.bar holds the game's keys only: the player server's
# and the portal web application's addresses (XPlayerURL, PortalURL) are deployment data.
file(REMOVE_RECURSE ${OUT}/KVLIVE_RES_IPAD)
file(MAKE_DIRECTORY ${OUT}/KVLIVE_RES_IPAD)
file(GLOB portal_sources ${SRC}/portal/*.json)
foreach(source ${portal_sources})
  get_filename_component(name ${source} NAME_WE)
  execute_process(COMMAND ${QXCONTENT} texture ${source} ${OUT}/KVLIVE_RES_IPAD/${name}.png RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "painting the portal image ${name} failed")
  endif()
endforeach()
file(COPY ${SRC}/portal/oconf.bar DESTINATION ${OUT}/KVLIVE_RES_IPAD)
# The tracking event templates: a plain file of the data folder (read by path, not indexed).
file(COPY ${SRC}/tracking/eventParameters.xml DESTINATION ${OUT})
# The player client's online constants: a plain file read by path (no server address in it).
execute_process(COMMAND ${QXCONTENT} onlineconf ${SRC}/online/oconf.json ${OUT}/oconf.bar RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "writing the online constants failed")
endif()
# The local store's product list (--store local): a plain file read by path.
file(COPY ${SRC}/store/products.json DESTINATION ${OUT}/store)
# The data folder is made anew, except for the sound bank, which its own step writes there.
file(GLOB old_data ${OUT}/data/*)
list(FILTER old_data EXCLUDE REGEX "/file00a\\.bin$")
if(old_data)
  file(REMOVE_RECURSE ${old_data})
endif()
file(MAKE_DIRECTORY ${OUT}/data)
execute_process(COMMAND ${QXCONTENT} index ${STAGE} ${OUT}/data RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "indexing the data folder failed")
endif()
# The start-up logo shown while a second screen is attached: data/l.png, read by path.
execute_process(COMMAND ${QXCONTENT} texture ${SRC}/logo/l.json ${OUT}/data/l.png RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "painting the start-up logo failed")
endif()
