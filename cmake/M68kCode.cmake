# zr_m68k_code(<target> <symbol> <source.s>)
# Assembles a 68000 routine (GNU as, Motorola register names without %) into
# its raw bytes and compiles them into <target> as with zr_embed:
# `extern const unsigned char <symbol>[]` and `<symbol>Size`.
# Sets ZR_M68K_CODE to FALSE when the cross assembler is missing.
find_program(ZR_M68K_AS m68k-linux-gnu-as)
find_program(ZR_M68K_OBJCOPY m68k-linux-gnu-objcopy)
if(ZR_M68K_AS AND ZR_M68K_OBJCOPY)
  set(ZR_M68K_CODE TRUE)
else()
  set(ZR_M68K_CODE FALSE)
  message(WARNING "m68k-linux-gnu-as/objcopy not found (package binutils-m68k-linux-gnu): 68000 test routines are not built")
endif()

function(zr_m68k_code target symbol source)
  get_filename_component(source ${source} ABSOLUTE)
  set(object ${CMAKE_CURRENT_BINARY_DIR}/${symbol}.o)
  set(binary ${CMAKE_CURRENT_BINARY_DIR}/${symbol}.bin)
  add_custom_command(
    OUTPUT ${binary}
    COMMAND ${ZR_M68K_AS} -m68000 --register-prefix-optional -o ${object} ${source}
    COMMAND ${ZR_M68K_OBJCOPY} -O binary -j .text ${object} ${binary}
    DEPENDS ${source}
    COMMENT "Assembling ${symbol}"
    VERBATIM)
  zr_embed(${target} ${symbol} ${binary})
endfunction()
