/* The DOS program: one link, two blobs.
 *
 * The data template's pieces have their segment offsets as addresses: the
 * start-up code at the image's start and the viewer region (the main routine,
 * then every constant, variable and table of the core). Everything else of
 * the template (texts, fields, the fixed items at the viewer region's end) is
 * the converter's. The places come from the image layout (layout.ld,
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

CODE_LIMIT = 0x10000;
/* What the code may grow to: 5 KiB and 5/8. Every executable carries it. */
CODE_BUDGET = 5760;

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
  /* The fixed items at the region's end stay the layout's. */
  ASSERT(tildoc_viewer_end <= layout_fixed_viewer_items, "the core's data do not fit the viewer region")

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
  ASSERT(tildoc_code_end <= CODE_LIMIT, "the code does not fit one segment")
  ASSERT(tildoc_code_end <= CODE_BUDGET, "the code is larger than its budget of 5760 bytes")

  /* Position-independent code, static constructors and unwind tables have no
   * place in the program: any of them is a link error. */
  .got : { *(.got) *(.got.plt) *(.igot.plt) *(.iplt) *(.rel.*) }
  ASSERT(SIZEOF(.got) == 0, "the program has a GOT: build without PIE")
  .init : { *(.init_array .init_array.* .ctors .ctors.* .preinit_array) }
  ASSERT(SIZEOF(.init) == 0, "the program has static constructors")
  .fini : { *(.fini_array .fini_array.* .dtors .dtors.*) }
  ASSERT(SIZEOF(.fini) == 0, "the program has static destructors")
  .unwind : { *(.eh_frame .eh_frame_hdr .gcc_except_table) }
  ASSERT(SIZEOF(.unwind) == 0, "the program has unwind tables")

  .comment 0 : { *(.comment) }
  .debug_aranges 0 : { *(.debug_aranges) }
  .debug_info 0 : { *(.debug_info .gnu.linkonce.wi.*) }
  .debug_abbrev 0 : { *(.debug_abbrev) }
  .debug_line 0 : { *(.debug_line .debug_line.* .debug_line_end) }
  .debug_frame 0 : { *(.debug_frame) }
  .debug_str 0 : { *(.debug_str) }
  .debug_line_str 0 : { *(.debug_line_str) }
  .debug_loclists 0 : { *(.debug_loclists) }
  .debug_rnglists 0 : { *(.debug_rnglists) }
  .debug_loc 0 : { *(.debug_loc) }
  .debug_ranges 0 : { *(.debug_ranges) }
  .debug_macro 0 : { *(.debug_macro) }
  /DISCARD/ : { *(.note.GNU-stack) *(.note.gnu.property) }
}
