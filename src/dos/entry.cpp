// The code segment's entry, at its offset 0: the main routine in the data
// segment far-calls it with DS = ES = SS = the program's segment.
//
// It keeps DS in the word at offset 2, the one place a caller can still reach
// after DOS EXEC, which keeps only CS:IP. The word at offset 4 gives the
// code's own size in paragraphs, so that a loader can tell whether an image
// keeps all of it (the image's code-size word may say anything).
asm(R"(
  .pushsection .text.entry, "ax", @progbits
  .code16
  .globl tildoc_code_entry
tildoc_code_entry:
  jmp 1f
  .globl tildoc_program_segment
tildoc_program_segment:
  .word 0
  .globl tildoc_code_size
tildoc_code_size:
  .word tildoc_code_paragraphs
1:
  movw %ds, %cs:tildoc_program_segment
  calll _ZN6tildoc10ViewerMainEv
  # The viewer does not return; should it, the start-up code ends the program.
  lretw
  .code16gcc
  .popsection
)");
