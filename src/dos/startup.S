/* The start-up code at the image's start and the main routine at the start of
 * the viewer region, in the data segment, as 8086 code up to the processor
 * check. The places come from the image layout (layout.inc, generated). */
#include "layout.inc"

  .pushsection .startup, "ax", @progbits
  .code16
  .globl tildoc_startup
tildoc_startup:
  movw $layout_initial_stack_pointer, %sp
  call tildoc_main_routine
  movw $0x4C00, %ax
  int $0x21
  /* Interrupt 20h must be issued with CS = the PSP's segment: the code
   * segment's TerminateProgram returns far to here. */
  .globl tildoc_terminate_stub
tildoc_terminate_stub:
  int $0x20
  nop
  .popsection

  .pushsection .trampoline, "ax", @progbits
  .globl tildoc_main_routine
tildoc_main_routine:
  /* FLAGS bits 12 to 15 always read 1 on an 8086 or 80186, always 0 on an
   * 80286 in real mode; a 386 keeps what is written. */
  pushf
  popw %ax
  movw %ax, %cx
  andw $0x0FFF, %ax
  pushw %ax
  popf
  pushf
  popw %ax
  andw $0xF000, %ax
  cmpw $0xF000, %ax
  je 1f
  movw %cx, %ax
  orw $0xF000, %ax
  pushw %ax
  popf
  pushf
  popw %ax
  pushw %cx
  popf
  testw $0xF000, %ax
  jz 1f
  /* Code from -m16 addresses the stack through ESP. */
  movzwl %sp, %esp
  pushw %ds
  popw %es
  /* The code segment follows the LineTable, paragraph-aligned. */
  movzwl layout_document_length, %eax
  movzwl layout_line_count, %ebx
  leal layout_document_start + 15(%eax, %ebx, 2), %eax
  shrl $4, %eax
  movw %ds, %bx
  addw %bx, %ax
  pushw %ax
  pushw $tildoc_code_entry
  movw %sp, %bx
  lcallw *(%bx)
  addw $4, %sp
  ret
1:
  movw $tildoc_old_processor_message, %dx
  movb $0x09, %ah
  int $0x21
  ret
tildoc_old_processor_message:
  .ascii "This program needs an 80386 or later processor.\r\n$"
  .popsection

  /* No executable stack: the program has no use for one. */
  .section .note.GNU-stack, "", @progbits
