/* The DOS program, assembled: one link, two blobs.
 *
 * The data template's pieces have their segment offsets as addresses: the
 * start-up code at the image's start and the viewer region (the main
 * routine, then the program's constants and variables). Everything else of
 * the template (texts, fields, the fixed items at the viewer region's end)
 * is the converter's. The places come from the image layout (layout.ld,
 * generated).
 *
 * The code is its own segment, linked at 0 with the entry first. The last
 * word of the shell region gives its size in paragraphs, so that the block
 * the program keeps for itself around a DOS EXEC can hold the code too.
 */
OUTPUT_FORMAT("elf32-i386")
OUTPUT_ARCH(i386)
ENTRY(tildoc_startup)
INCLUDE layout.ld

/* The room the image's layout gives the viewer's code: the viewer region
 * and the shell region. */
CODE_BUDGET = 3416;

SECTIONS
{
  .startup layout_startup_code : AT(layout_startup_code) { KEEP(*(.startup)) }
  ASSERT(SIZEOF(.startup) == layout_startup_code_size, "the start-up code does not fill its area")

  .viewer layout_main_routine : AT(layout_main_routine) {
    KEEP(*(.trampoline))
    tildoc_rodata_start = .;
    *(.rodata .rodata.*)
    tildoc_rodata_end = .;
    *(.data .data.*)
    *(.bss .bss.*)
    tildoc_viewer_end = .;
  }
  ASSERT(tildoc_main_routine == layout_main_routine, "the main routine is not where the layout has it")
  ASSERT(tildoc_viewer_end <= layout_fixed_viewer_items, "the program's data do not fit the viewer region")

  .code_size layout_code_paragraphs : AT(layout_code_paragraphs) { SHORT(tildoc_code_paragraphs) }

  .code 0 : AT(0x10000) {
    KEEP(*(.text.entry))
    *(.text .text.*)
    tildoc_code_end = .;
  }
  ASSERT(tildoc_code_entry == 0, "the code entry is not at offset 0")
  ASSERT(tildoc_program_segment == 2, "the program's segment is not kept at code offset 2")
  ASSERT(tildoc_code_size == 4, "the code's size is not at code offset 4")
  tildoc_code_paragraphs = (tildoc_code_end + 15) / 16;
  ASSERT(tildoc_code_end + SIZEOF(.startup) + (tildoc_rodata_start - layout_main_routine) <= CODE_BUDGET,
         "the code is larger than its budget of 3416 bytes")

  /* Nothing is linked through a table: any entry there is a link error. */
  .got : { *(.got) *(.got.plt) *(.igot.plt) *(.iplt) *(.rel.*) }
  ASSERT(SIZEOF(.got) == 0, "the program has a GOT")
  /DISCARD/ : { *(.comment) *(.note*) }
}
