# si_png_pictures(OUT_QRC QRC)
# Renders every SVG picture listed in the resource file QRC to PNG, at its own
# size (name.png) and at twice that (name@2x.png, which QIcon takes on a
# high-density screen), and writes a resource file of the same name and
# prefix listing the PNGs instead; OUT_QRC receives its path. For a build of
# Qt without its SVG module: the pictures then need no plugin to show.
# The PNGs are made when the project is configured; changing a picture
# configures it again.
function(si_png_pictures out_qrc qrc)
  find_program(SI_RSVG_CONVERT rsvg-convert)
  if(NOT SI_RSVG_CONVERT)
    message(FATAL_ERROR "rsvg-convert (Debian package librsvg2-bin) renders the wizard's pictures "
      "to PNG for this build")
  endif()
  get_filename_component(qrc_name ${qrc} NAME)
  get_filename_component(qrc_dir ${CMAKE_CURRENT_SOURCE_DIR}/${qrc} DIRECTORY)
  set(out_dir ${CMAKE_CURRENT_BINARY_DIR}/png_pictures)
  file(READ ${CMAKE_CURRENT_SOURCE_DIR}/${qrc} text)
  string(REGEX MATCHALL "<file>[^<]+\\.svg</file>" entries "${text}")
  foreach(entry IN LISTS entries)
    string(REGEX REPLACE "<file>([^<]+)\\.svg</file>" "\\1" picture "${entry}")
    set(svg ${qrc_dir}/${picture}.svg)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${svg})
    get_filename_component(picture_dir ${out_dir}/${picture} DIRECTORY)
    file(MAKE_DIRECTORY ${picture_dir})
    set(listed "")
    foreach(zoom 1 2)
      if(zoom EQUAL 1)
        set(png ${picture}.png)
      else()
        set(png ${picture}@${zoom}x.png)
        string(APPEND listed "\n    ")
      endif()
      if("${svg}" IS_NEWER_THAN "${out_dir}/${png}")
        execute_process(COMMAND ${SI_RSVG_CONVERT} --zoom ${zoom} --output ${out_dir}/${png} ${svg}
          RESULT_VARIABLE status ERROR_VARIABLE error)
        if(NOT status EQUAL 0)
          message(FATAL_ERROR "rsvg-convert could not render ${svg}: ${error}")
        endif()
      endif()
      string(APPEND listed "<file>${png}</file>")
    endforeach()
    string(REPLACE "${entry}" "${listed}" text "${text}")
  endforeach()
  # Rewritten only when it changes, so rcc does not run again for nothing.
  file(WRITE ${out_dir}/${qrc_name}.new "${text}")
  configure_file(${out_dir}/${qrc_name}.new ${out_dir}/${qrc_name} COPYONLY)
  set(${out_qrc} ${out_dir}/${qrc_name} PARENT_SCOPE)
endfunction()
