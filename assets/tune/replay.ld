/* The replay and its song, placed where the SC68 file loads its data. The
   work area (.bss) lies behind the song, inside the DA block's padding. */
OUTPUT_FORMAT("elf32-m68k")
OUTPUT_ARCH(m68k)
ENTRY(start)
SECTIONS
{
  . = 0x2D6D0;
  .text : { *(.text) }
  .data : { *(.data) }
  .bss (NOLOAD) : { *(.bss) *(COMMON) }
  work_end = .;
  /DISCARD/ : { *(.comment) *(.note*) }
  ASSERT(work_end <= 0x2D6D0 + 8206, "replay, song and work area do not fit in the 8206-byte DA block")
}
